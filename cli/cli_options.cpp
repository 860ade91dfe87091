/*
 * Turns the command line into a CliParse in one pass from left to right, followed by the checks
 * that need the whole line. ArgumentReader hands out the arguments one at a time; up to the
 * command each must be an option or the command itself, after it the words without leading dashes
 * become the command's arguments. The first problem ends the parse with a message in error, which
 * otherwise stays empty. Texts are copied into the options, so the result does not depend on the
 * storage of the arguments.
 */
#include "cli_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>

// ParseCliOptions applies the ascii default itself. It does not fill in the time-out, the macro
// file or the PIN named here: those stay unset or empty for the caller to handle.
const char* const kCliUsage =
    "usage: tagwright-cli ports\n"
    "       tagwright-cli readers\n"
    "       tagwright-cli --port P [options] info\n"
    "       tagwright-cli --port P [options] exec LINE...\n"
    "       tagwright-cli --port P [options] [--keep-going] desfire N HEXINPUT [N HEXINPUT]...\n"
    "       tagwright-cli --port P [options] firmware FILE.efw --password TEXT [--eeprom] [--pin PIN]\n"
    "       tagwright-cli atr HEX...\n"
    "       tagwright-cli des [--key HEX] [--iv HEX] [--ecb] [--desfire] encrypt|decrypt DATA\n"
    "       tagwright-cli --pcsc NAME [--macro-file F] info\n"
    "       tagwright-cli --pcsc NAME [--macro-file F] exec APDU...\n"
    "       tagwright-cli --version\n"
    "\n"
    "P is a comN alias or a /dev/ path. Without --baud the baud rate and the\n"
    "protocol are detected.\n"
    "\n"
    "readers lists the PC/SC readers pcscd offers, one per line. --pcsc NAME opens\n"
    "one of them: info prints reader=, device-id=, firmware=, rc632=yes|no, state=\n"
    "and atr=; exec sends each APDU (hex, blanks allowed, remarks, quoted macros,\n"
    "::sleep) and prints each response with SW1 SW2 as hex pairs.\n"
    "\n"
    "options:\n"
    "  --baud N                 open at this rate without detection\n"
    "  --protocol ascii|binary  protocol with --baud (default ascii)\n"
    "  --station XX             address station XX (hex) instead of scanning\n"
    "  --timeout MS             reply time-out in milliseconds (default 300)\n"
    "  --trace                  print the traffic on stderr\n"
    "  --timing                 print each response time on stderr\n"
    "  --keep-going             desfire: run the commands after a failing one too\n"
    "  --macro-file F           macros for quoted lines (default ./Tagwright.mac)\n"
    "  --password-file F        firmware: read the password from the file's first line\n"
    "  --eeprom                 firmware: also write EEPROM data (registers to factory defaults)\n"
    "  --pin PIN                firmware: bootloader PIN (8 hex digits) to switch a reader that\n"
    "                           runs its application firmware (default: $TAGWRIGHT_BOOTLOADER_PIN)\n"
    "\n"
    "exec skips lines that send nothing (blank lines, a remark alone).\n"
    "\n"
    "desfire runs each command N (0-67) with its input (hex, \"-\" for none) in one session,\n"
    "so authentication, file settings and block number carry from one to the next. Each\n"
    "prints a line: an optional result marker (? T R C F X O D S) and the data as hex pairs.\n"
    "The first failing command gives the exit status; the commands after it run only with\n"
    "--keep-going.\n"
    "\n"
    "atr decodes an ATR (the arguments joined with blanks) as the ATR Parser window does,\n"
    "one result line per output line, followed by the known cards of the system's list\n"
    "(/usr/share/pcsc/smartcard_list.txt, or the file named by $TAGWRIGHT_ATR_LIST).\n"
    "des encrypts or decrypts DATA as the Encryption Tool does: DES with a 16-digit key,\n"
    "two-key triple DES with a 32-digit key (default: zero key), CBC with --iv (default:\n"
    "zero IV) unless --ecb, --desfire for the DESFire variant. Key and IV are padded on\n"
    "the left with zeros, the data on the right to whole 8-byte blocks.\n"
    "\n"
    "exit status: 0 ok, 1 usage or input error, 2 device, reader or update failure,\n"
    "             3 no reply or a PC/SC error (exec), 4 the card, SAM or engine reported a\n"
    "             failure (desfire) or the ATR holds an error (atr)\n";

namespace {

// ParseCliOptions compares a whole argument with these names, so neither abbreviations nor other
// letter case match. Keep the count equal to the number of rows: a larger one would add an entry
// with an empty name and kNone.
constexpr std::array<std::pair<std::string_view, CliCommand>, 8> kCommands{{
    {"ports", CliCommand::kPorts},
    {"readers", CliCommand::kReaders},
    {"info", CliCommand::kInfo},
    {"exec", CliCommand::kExec},
    {"desfire", CliCommand::kDesfire},
    {"firmware", CliCommand::kFirmware},
    {"atr", CliCommand::kAtr},
    {"des", CliCommand::kDes},
}};

// Commands that work without a reader.
bool NeedsPort(CliCommand command) {
  // A command added to the enumeration counts as needing --port unless it is excluded here.
  return command != CliCommand::kPorts && command != CliCommand::kReaders && command != CliCommand::kAtr &&
         command != CliCommand::kDes;
}

// Accepts the text only when the whole of it is a number that fits the type: "9600" gives 9600,
// while "9600x", "+5", an empty text and an overflowing value give nothing. A signed type also
// accepts a minus sign, which is why --timeout tests for values below 1.
template <typename Number>
std::optional<Number> ParseNumber(std::string_view text, int base = 10) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

class ArgumentReader {
 public:
  explicit ArgumentReader(std::span<const std::string_view> arguments) : arguments_(arguments) {}
  bool Done() const { return index_ >= arguments_.size(); }
  // Does not check the index: call it only while Done() is false.
  std::string_view Next() { return arguments_[index_++]; }
  // The value of an option: after "=" in the same argument, or the next one.
  std::optional<std::string_view> ValueOf(std::string_view option, std::string_view argument) {
    // Expects option to be the start of argument, as OptionName cuts it: in "--baud=9600" the
    // character at index 6 is "=" and the value is "9600". "--port=" gives an empty value, which
    // is not the same as a missing one.
    if (argument.size() > option.size() && argument[option.size()] == '=') return argument.substr(option.size() + 1);
    if (Done()) return std::nullopt;
    return Next();
  }

 private:
  std::span<const std::string_view> arguments_;
  size_t index_ = 0;
};

std::string_view OptionName(std::string_view argument) { return argument.substr(0, argument.find('=')); }

}  // namespace

CliParse ParseCliOptions(std::span<const std::string_view> arguments) {
  CliParse parse;
  CliOptions& options = parse.options;
  // Held back until the loop ends, since --baud and --protocol may come in either order.
  std::optional<int32_t> baud;
  std::optional<uint8_t> protocol;
  ArgumentReader reader(arguments);
  auto fail = [&parse](std::string message) {
    parse.error = std::move(message);
    return parse;
  };

  while (!reader.Done()) {
    const std::string_view argument = reader.Next();
    const std::string_view name = OptionName(argument);
    // des reads its own options.
    if (options.command == CliCommand::kDes ||
        (options.command != CliCommand::kNone && (name.size() < 2 || name.substr(0, 2) != "--"))) {
      // After the command, a word without leading "--" is kept for it as written, so the "-" that
      // stands for no desfire input arrives there, while "--trace" is still read as an option.
      // Once des is named nothing more is interpreted here, so even --help reaches its own parser.
      options.arguments.emplace_back(argument);
      continue;
    }
    if (name == "--help" || name == "-h") {
      options.help = true;
    } else if (name == "--version") {
      options.version = true;
    } else if (name == "--keep-going") {
      options.keepGoing = true;
    } else if (name == "--trace") {
      options.trace = true;
    } else if (name == "--timing") {
      options.timing = true;
    } else if (name == "--eeprom") {
      options.eeprom = true;
    } else if (name == "--port" || name == "--pcsc" || name == "--baud" || name == "--protocol" || name == "--station" ||
               name == "--timeout" || name == "--macro-file" || name == "--password" || name == "--password-file" ||
               name == "--pin") {
      const auto value = reader.ValueOf(name, argument);
      // Happens only when the option is the last argument and has no "=".
      if (!value) return fail(std::string(name) + " needs a value");
      if (name == "--port") {
        options.port = *value;
      } else if (name == "--pcsc") {
        options.pcscReader = *value;
      } else if (name == "--baud") {
        baud = ParseNumber<int32_t>(*value);
        if (!baud) return fail("--baud needs a number");
      } else if (name == "--protocol") {
        if (*value == "ascii") {
          protocol = kProtocolAscii;
        } else if (*value == "binary") {
          protocol = kProtocolBinary;
        } else {
          return fail("--protocol is ascii or binary");
        }
      } else if (name == "--station") {
        // Read in base 16 without a "0x" prefix: "1F" gives 31, "100" gives 256 and is refused.
        const auto station = ParseNumber<uint32_t>(*value, 16);
        if (!station || *station > 0xFF) return fail("--station needs two hexadecimal digits");
        options.station = static_cast<uint8_t>(*station);
      } else if (name == "--timeout") {
        options.timeoutMs = ParseNumber<int32_t>(*value);
        if (!options.timeoutMs || *options.timeoutMs < 1) return fail("--timeout needs a positive number");
      } else if (name == "--macro-file") {
        options.macroFile = *value;
      } else if (name == "--password-file") {
        options.passwordFile = std::string(*value);
      } else if (name == "--pin") {
        options.pin = std::string(*value);
      } else {
        options.password = std::string(*value);
      }
    } else if (options.command == CliCommand::kNone) {
      const auto it = std::find_if(kCommands.begin(), kCommands.end(),
                                   [argument](const auto& entry) { return entry.first == argument; });
      // Unknown options are reported here too as long as no command has been named.
      if (it == kCommands.end()) return fail("unknown command or option: " + std::string(argument));
      options.command = it->second;
    } else {
      return fail("unknown option: " + std::string(argument));
    }
  }
  // Comes before the checks on the whole line, so --help and --version work without a command or
  // port; an error met earlier in the loop still wins.
  if (options.help || options.version) return parse;
  if (options.command == CliCommand::kNone) return fail("no command given");
  if (protocol && !baud) return fail("--protocol needs --baud");
  // "--baud 19200" alone gives 19200 with ASCII; without --baud the settings stay empty, which
  // asks for detection.
  if (baud) options.manualSettings = ReaderPortSettings{*baud, protocol.value_or(kProtocolAscii)};
  const bool needsPort = NeedsPort(options.command);
  // A PC/SC reader takes the place of the serial port, so with it a missing --port is no error.
  if (!options.pcscReader.empty()) {
    if (!options.port.empty()) return fail("--port and --pcsc exclude each other");
    if (options.command != CliCommand::kInfo && options.command != CliCommand::kExec) {
      return fail("--pcsc works with info and exec");
    }
  } else if (needsPort && options.port.empty()) {
    return fail("--port is missing");
  }
  if (options.command == CliCommand::kExec && options.arguments.empty()) return fail("exec needs at least one line");
  // Only the pairing is checked here, as in "5 - 6 00" with its four arguments; numbers and hex
  // are checked when the command runs.
  if (options.command == CliCommand::kDesfire && (options.arguments.empty() || options.arguments.size() % 2 != 0)) {
    return fail("desfire needs pairs of a command number and the input in hex");
  }
  // The two has_value() results are equal when both password options or neither were given, so
  // exactly one of them must be present.
  if (options.command == CliCommand::kFirmware &&
      (options.arguments.size() != 1 || options.password.has_value() == options.passwordFile.has_value())) {
    return fail("firmware needs the image file and one of --password or --password-file");
  }
  return parse;
}
