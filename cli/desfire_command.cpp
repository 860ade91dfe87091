/*
 * Runs a series of numbered DESFire commands in one reader session and prints a line for each. The
 * pairs of number and hex input are first all parsed into steps; a step then goes to the engine in
 * the form the session's protocol wants, and the reply is split into an optional marker and data
 * bytes. The marker alone decides the exit status, and the first failing one is returned even when
 * later commands run.
 */
#include "desfire_command.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "core/hex/hex_convert.h"

namespace {

constexpr std::string_view kMarkers = "?TRCFXODS";

// Empty text passes, which is what "-" is turned into.
bool IsHexText(std::string_view text) {
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return text.size() % 2 == 0;
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// The output as the engine gives it, split into marker and data bytes. In
// the ASCII protocol a marker makes the hex text's length odd.
struct Output {
  char marker = 0;
  std::string data;  // bytes
};

Output AsciiOutput(std::string_view text) {
  Output output;
  // C, D and F are also hexadecimal digits, so the length decides: "D0102" is marker D with the
  // bytes 01 02, "D0" is one data byte. An empty text has an even length, so front() is not
  // reached.
  if (text.size() % 2 == 1 && kMarkers.find(text.front()) != std::string_view::npos) {
    output.marker = text.front();
    text.remove_prefix(1);
  }
  output.data = HexPairsToBytes(text);
  return output;
}

// The binary output cannot tell a marker from a data byte by its form; a
// marker stands alone, or "D" leads a card reply and "S" a status word.
Output BinaryOutput(const uint8_t* counted) {
  Output output;
  // counted[0] holds the number of bytes that follow, so zero bytes inside the data are kept.
  std::string bytes(reinterpret_cast<const char*>(counted + 1), counted[0]);
  if (!bytes.empty() && kMarkers.find(bytes.front()) != std::string_view::npos) {
    const char first = bytes.front();
    // The bytes 53 90 00 are S with the status 90 00, while 54 01 stays data because T counts only
    // when alone.
    const bool marker = bytes.size() == 1 || (first == 'D' && bytes.size() >= 2) || (first == 'S' && bytes.size() == 3);
    if (marker) {
      output.marker = first;
      bytes.erase(0, 1);
    }
  }
  output.data = std::move(bytes);
  return output;
}

void Print(const Output& output, std::ostream& out) {
  std::string line;
  if (output.marker != 0) line += output.marker;
  for (char byte : output.data) {
    if (!line.empty()) line += ' ';
    line += ByteToHex(static_cast<uint8_t>(byte));
  }
  out << line << '\n';
}

ExitStatus ExitStatusOf(char marker) {
  if (marker == 0) return ExitStatus::kOk;
  if (marker == '?') return ExitStatus::kUsage;
  if (marker == 'T') return ExitStatus::kNoReply;
  // D and S end here as well: a marker other than ? and T gives the card failure status.
  return ExitStatus::kCardFailure;
}

// One engine command as the command line gives it.
struct DesfireStep {
  uint8_t command = 0;
  std::string hexInput;  // upper case, empty for none
};

std::optional<DesfireStep> ParseStep(std::string_view number, std::string_view hexInput, std::ostream& err) {
  unsigned command = 0;
  const auto parsed = std::from_chars(number.data(), number.data() + number.size(), command);
  if (parsed.ec != std::errc{} || parsed.ptr != number.data() + number.size() || command > 255) {
    err << "the DESFire command number is a decimal number (0-67): " << number << '\n';
    return std::nullopt;
  }
  if (hexInput == "-") hexInput = {};
  // RunStep puts the length in one byte for the binary protocol, hence at most 255 bytes or 510
  // digits.
  if (!IsHexText(hexInput) || hexInput.size() > 2 * 255) {
    err << "the input is hexadecimal text of at most 255 bytes (\"-\" for none): " << hexInput << '\n';
    return std::nullopt;
  }
  return DesfireStep{static_cast<uint8_t>(command), Upper(hexInput)};
}

// Every pair checked before the first command goes out.
std::optional<std::vector<DesfireStep>> ParseSteps(std::span<const std::string> arguments, std::ostream& err) {
  std::vector<DesfireStep> steps;
  for (size_t i = 0; i + 1 < arguments.size(); i += 2) {
    std::optional<DesfireStep> step = ParseStep(arguments[i], arguments[i + 1], err);
    if (!step) return std::nullopt;
    steps.push_back(std::move(*step));
  }
  return steps;
}

Output RunStep(session::ReaderSession& session, const DesfireStep& step) {
  // Zeroed, so an untouched buffer reads as an empty text or as a count of 0.
  std::array<uint8_t, kReaderReplySize> output{};
  if (session.Ascii()) {
    // In the ASCII protocol the input goes in as hex digits ended by a zero byte, without a count.
    ReaderDesfireCommand(session.Reader(), step.command, reinterpret_cast<const uint8_t*>(step.hexInput.c_str()),
                         output.data());
    return AsciiOutput(reinterpret_cast<const char*>(output.data()));
  }
  const std::string bytes = HexPairsToBytes(step.hexInput);
  // The count comes first: "0102" goes in as 02 01 02, no input as a single 00.
  std::vector<uint8_t> input{static_cast<uint8_t>(bytes.size())};
  input.insert(input.end(), bytes.begin(), bytes.end());
  ReaderDesfireCommand(session.Reader(), step.command, input.data(), output.data());
  return BinaryOutput(output.data());
}

}  // namespace

ExitStatus RunDesfireCommands(session::ReaderSession& session, std::span<const std::string> arguments, bool keepGoing,
                              std::ostream& out, std::ostream& err) {
  const std::optional<std::vector<DesfireStep>> steps = ParseSteps(arguments, err);
  if (!steps) return ExitStatus::kUsage;
  ExitStatus first = ExitStatus::kOk;
  for (const DesfireStep& step : *steps) {
    const Output result = RunStep(session, step);
    Print(result, out);
    const ExitStatus status = ExitStatusOf(result.marker);
    if (status == ExitStatus::kOk) continue;
    // With keepGoing, a T after a ? still returns the usage status.
    if (first == ExitStatus::kOk) first = status;
    if (!keepGoing) break;
  }
  return first;
}
