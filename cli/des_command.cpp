/*
 * Parses the arguments of des into a DesRequest, runs the encryption tool with it and prints the
 * result on one line. Key, IV and data are checked and put in upper case before the tool is
 * called, so a wrong command line produces only a message on err and the usage status.
 */
#include "des_command.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <ostream>
#include <string_view>

#include "core/tools/des_tool.h"

namespace {


// key and iv stay empty when their options are absent or given an empty value.
struct DesRequest {
  destool::Options options;
  std::string key;
  std::string iv;
  std::string data;
};

// An empty text passes, and so does an odd number of digits.
bool IsHex(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// CheckHex calls it only after IsHex has passed, which keeps characters outside ASCII away from
// toupper.
std::string UpperCase(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return std::toupper(c); });
  return upper;
}

// The hexadecimal value of one of the texts, at most `maxDigits` long
// (0: any length); an error message otherwise.
std::optional<std::string> CheckHex(std::string_view what, std::string_view text, std::size_t maxDigits,
                                    std::string& error) {
  if (!IsHex(text)) {
    error = std::string(what) + " is not hexadecimal: " + std::string(text);
    return std::nullopt;
  }
  if (maxDigits != 0 && text.size() > maxDigits) {
    error = std::string(what) + " has " + std::to_string(text.size()) + " digits; at most " +
            std::to_string(maxDigits) + " are allowed";
    return std::nullopt;
  }
  return UpperCase(text);
}

// Options may come before and between the two operands; a value follows
// its option or comes after "=".
std::optional<DesRequest> ParseDesArguments(const std::vector<std::string>& arguments, std::string& error) {
  DesRequest request;
  std::vector<std::string_view> operands;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    const std::string_view name = argument.substr(0, argument.find('='));
    if (name == "--ecb") {
      request.options.cbc = false;
    } else if (name == "--desfire") {
      request.options.desfire = true;
    } else if (name == "--key" || name == "--iv") {
      std::string_view value;
      // A name shorter than the argument means "=" was found, so "--iv=01" gives "01"; otherwise
      // the next argument is the value and i moves past it, so that it is not read again as an
      // operand.
      if (name.size() < argument.size()) {
        value = argument.substr(name.size() + 1);
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      } else {
        error = std::string(name) + " needs a value";
        return std::nullopt;
      }
      const bool isKey = name == "--key";
      const auto hex = CheckHex(isKey ? "the key" : "the IV", value,
                                isKey ? destool::kTripleKeyDigits : destool::kBlockDigits, error);
      if (!hex) return std::nullopt;
      (isKey ? request.key : request.iv) = *hex;
    } else if (name.size() > 2 && name.substr(0, 2) == "--") {
      // A lone "--" is too short for this branch and counts as an operand.
      error = "unknown des option: " + std::string(argument);
      return std::nullopt;
    } else {
      operands.push_back(argument);
    }
  }
  // operands[0] is read only once the count is known to be two.
  if (operands.size() != 2 || (operands[0] != "encrypt" && operands[0] != "decrypt")) {
    error = "des needs encrypt or decrypt and the data in hex";
    return std::nullopt;
  }
  request.options.decrypt = operands[0] == "decrypt";
  // 0 lifts the length limit, since the data may span several blocks.
  const auto data = CheckHex("the data", operands[1], 0, error);
  if (!data) return std::nullopt;
  request.data = *data;
  return request;
}

}  // namespace

ExitStatus RunDesCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  std::string error;
  const std::optional<DesRequest> request = ParseDesArguments(arguments, error);
  if (!request) {
    err << "tagwright-cli: " << error << '\n';
    return ExitStatus::kUsage;
  }
  out << destool::Run(request->options, request->key, request->data, request->iv) << '\n';
  return ExitStatus::kOk;
}
