/*
 * Turns the command line into an EfwOptions or the first error message. ParseEfwOptions walks the
 * arguments once through an OptionReader, and ApplyArgument stores each one, taking a further
 * argument from the same reader when an option needs a value. The helpers that set options return
 * an empty string for success and the message otherwise, which ends the loop. CheckComplete looks
 * for what is still needed only after a walk without errors.
 */
#include "efw_options.h"

#include <optional>

const char* const kEfwUsage =
    "Usage: tagwright-efw PASSWORD-OPTION [--output OUT.efw] PLAIN.bin\n"
    "\n"
    "Builds an encrypted firmware image from a plain image of bootloader frames.\n"
    "\n"
    "Password (exactly one, 1 to 16 characters):\n"
    "  --password TEXT        the password on the command line (visible to other users)\n"
    "  --password-file FILE   the first line of FILE\n"
    "  --password-stdin       the first line of standard input\n"
    "\n"
    "  -o, --output OUT.efw   the image to write (default: PLAIN with the extension .efw)\n"
    "  -h, --help             this text\n";

namespace {

// Splits "--name=value" into its name and value.
struct Argument {
  std::string_view name;
  std::optional<std::string_view> inlineValue;
};

Argument SplitArgument(std::string_view text) {
  // Cuts at the first '=', so --output=a=b.efw has the value a=b.efw. Text without a leading --
  // stays whole: a path may contain '=', and -o=x is later refused as an unknown option.
  const size_t equals = text.find('=');
  if (!text.starts_with("--") || equals == std::string_view::npos) return {text, std::nullopt};
  return {text.substr(0, equals), text.substr(equals + 1)};
}

class OptionReader {
 public:
  explicit OptionReader(std::span<const std::string_view> arguments) : arguments_(arguments) {}

  bool Done() const { return next_ >= arguments_.size(); }
  std::string_view Next() { return arguments_[next_++]; }

  // The option's value: inline after "=", else the next argument.
  std::optional<std::string> ValueOf(const Argument& argument) {
    if (argument.inlineValue) return std::string(*argument.inlineValue);
    if (Done()) return std::nullopt;
    // The next argument is taken whatever it looks like, so a value may start with a dash, and a
    // forgotten value swallows the option that follows.
    return std::string(Next());
  }

 private:
  std::span<const std::string_view> arguments_;
  size_t next_ = 0;
};

std::string SetPasswordSource(EfwOptions& options, PasswordSource source) {
  // Giving the same password option twice is refused as well.
  if (options.passwordSource != PasswordSource::kNone) {
    return "give only one of --password, --password-file, --password-stdin";
  }
  options.passwordSource = source;
  return {};
}

std::string ApplyValueOption(EfwOptions& options, std::string_view name, std::string value) {
  if (name == "--password") {
    options.password = std::move(value);
    return SetPasswordSource(options, PasswordSource::kArgument);
  }
  if (name == "--password-file") {
    options.passwordFile = std::move(value);
    return SetPasswordSource(options, PasswordSource::kFile);
  }
  // Whatever is not a password option lands here, so an option added to TakesValue needs its own
  // branch above. A repeated --output replaces the earlier path.
  options.outputPath = std::move(value);
  return {};
}

bool TakesValue(std::string_view name) {
  return name == "--password" || name == "--password-file" || name == "--output" || name == "-o";
}

std::string ApplyArgument(EfwOptions& options, OptionReader& reader, std::string_view text) {
  const Argument argument = SplitArgument(text);
  if (TakesValue(argument.name)) {
    std::optional<std::string> value = reader.ValueOf(argument);
    if (!value) return "option " + std::string(argument.name) + " needs a value";
    return ApplyValueOption(options, argument.name, std::move(*value));
  }
  if (argument.inlineValue) return "option " + std::string(argument.name) + " takes no value";
  if (text == "--password-stdin") return SetPasswordSource(options, PasswordSource::kStandardInput);
  if (text == "--help" || text == "-h") {
    options.help = true;
    return {};
  }
  // Catches a lone dash too; a plain image whose name starts with a dash has to be given as
  // ./-name.
  if (text.starts_with("-")) return "unknown option " + std::string(text);
  if (!options.plainPath.empty()) return "only one plain image can be given";
  options.plainPath = std::string(text);
  return {};
}

std::string CheckComplete(const EfwOptions& options) {
  // Help needs neither a password nor an image.
  if (options.help) return {};
  if (options.passwordSource == PasswordSource::kNone) {
    return "a password is needed: --password, --password-file or --password-stdin";
  }
  if (options.plainPath.empty()) return "no plain image given";
  return {};
}

}  // namespace

EfwOptionsParse ParseEfwOptions(std::span<const std::string_view> arguments) {
  EfwOptionsParse parse;
  OptionReader reader(arguments);
  while (!reader.Done() && parse.error.empty()) parse.error = ApplyArgument(parse.options, reader, reader.Next());
  if (parse.error.empty()) parse.error = CheckComplete(parse.options);
  return parse;
}
