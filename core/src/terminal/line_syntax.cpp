/*
 * Interprets the text lines of a card reader terminal and its macros. ClassifyLine names the kind
 * of a line, by which a caller can choose between MacroKeyOf, ParseCommandLine and
 * ParseSystemCommand. The label functions count the characters of an input field by rules of their
 * own, without parsing the line. No function keeps state between calls.
 */
#include "core/terminal/line_syntax.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <limits>

#include "core/hex/hex_convert.h"

namespace linesyntax {
namespace {

constexpr std::string_view kSystemPrefix = "::";
constexpr char kQuote = '"';
constexpr char kBlank = ' ';
constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";
constexpr std::string_view kCrMark = "<cr>";

constexpr std::string_view kClearView = "::clearview";
constexpr std::string_view kSleep = "::sleep";
constexpr std::string_view kMessage = "::msg";
constexpr std::string_view kLogView = "::logview";

std::string WithoutChar(std::string_view text, char removed) {
  std::string result;
  result.reserve(text.size());
  std::copy_if(text.begin(), text.end(), std::back_inserter(result), [removed](char c) { return c != removed; });
  return result;
}

std::string WithoutBlanks(std::string_view text) { return WithoutChar(text, kBlank); }

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kWhiteSpace);
  return text.substr(first, last - first + 1);
}

// The cast is required: std::tolower is undefined for negative values, which a char above 0x7F can
// have.
char LowerAscii(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string LowerCased(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
  return lower;
}

std::string WithoutOccurrences(std::string_view text, std::string_view piece) {
  // An empty piece would be found again and again at the same place and the loop would not end.
  // ParseCommandLine passes one whenever the line has no remark.
  if (piece.empty()) return std::string(text);
  std::string result;
  std::size_t start = 0;
  for (auto at = text.find(piece); at != std::string_view::npos; at = text.find(piece, start)) {
    result.append(text.substr(start, at - start));
    start = at + piece.size();
  }
  result.append(text.substr(start));
  return result;
}

// Only the text is lower-cased for the comparison, so the prefix must already be lower case.
bool StartsWithIgnoringCase(std::string_view text, std::string_view lowerPrefix) {
  return text.size() >= lowerPrefix.size() &&
         std::equal(lowerPrefix.begin(), lowerPrefix.end(), text.begin(),
                    [](char expected, char c) { return LowerAscii(c) == expected; });
}

// Replaces "<CR>", "<cr>", "<Cr>" and "<cR>".
std::string ReplaceCrMarks(std::string_view text, std::string_view replacement) {
  std::string result;
  std::size_t i = 0;
  while (i < text.size()) {
    // A mark is skipped as a whole and all else is copied character by character: "A<Cr>B" with
    // the replacement "0D" gives "A0DB".
    if (StartsWithIgnoringCase(text.substr(i), kCrMark)) {
      result += replacement;
      i += kCrMark.size();
    } else {
      result += text[i++];
    }
  }
  return result;
}

// The remark with its parentheses; empty when no ")" follows the first "(".
std::string_view RemarkOf(std::string_view line) {
  const auto open = line.find('(');
  if (open == std::string_view::npos) return {};
  const auto close = line.find(')', open);
  if (close == std::string_view::npos) return {};
  return line.substr(open, close - open + 1);
}

// Decimal milliseconds after the sleep word: an optional sign, then digits up
// to the first other character. A delay cannot be negative; one too large
// for the counter is cut to its maximum.
int32_t SleepMilliseconds(std::string_view argument) {
  // Blanks between digits vanish here, so "1 000" is 1000. Trimmed then removes other white space,
  // such as tabs, at the ends. compact must outlive the view taken of it.
  const std::string compact = WithoutBlanks(argument);
  std::string_view digits = Trimmed(compact);
  const bool negative = digits.starts_with('-');
  if (negative || digits.starts_with('+')) digits.remove_prefix(1);
  constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
  int64_t value = 0;
  for (const char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    // Cutting at every step keeps the value within 32 bits, so the next multiplication by ten
    // cannot overflow 64 bits, however many digits follow.
    value = std::min(value * 10 + (c - '0'), kLimit);
  }
  return negative ? 0 : static_cast<int32_t>(value);
}

struct LabelLengths {
  std::size_t command = 0;
  std::size_t data = 0;
};

// Command and data lengths as the length labels count them: blanks do not
// count, a quoted macro name and a remark are skipped, and a system command
// is all command.
LabelLengths LabelLengthsOf(std::string_view fieldText) {
  const std::string compact = WithoutBlanks(fieldText);
  std::string_view text = compact;
  // Each pass cuts the text after one quote. For "Name"(note)w04:AABB the two passes leave
  // (note)w04:AABB, the cut after ")" leaves w04:AABB, and the colon at index 3 gives 3 command
  // and 4 data characters.
  for (int quote = 0; quote < 2; ++quote) {
    if (const auto at = text.find(kQuote); at != std::string_view::npos) text.remove_prefix(at + 1);
  }
  if (const auto at = text.find(')'); at != std::string_view::npos) text.remove_prefix(at + 1);
  const auto colon = text.find(':');
  // The system prefix consists of colons itself, so it must be tested before the first colon is
  // used as the divider: "::sleep100" counts as 10 command characters and no data.
  if (text.find(kSystemPrefix) != std::string_view::npos || colon == std::string_view::npos) {
    return {text.size(), 0};
  }
  return {colon, text.size() - colon - 1};
}

// Half a character count, as "%i" when even and "%0.1f" when odd. Built
// from integers so that the locale cannot change the decimal point.
std::string HalfOf(std::size_t characters) {
  // Two hex digits make one byte, so 4 characters give "2", and 5 give "2.5", which shows an
  // incomplete pair.
  std::string half = std::to_string(characters / 2);
  if (characters % 2 != 0) half += ".5";
  return half;
}

std::string CommandDataLabel(std::string_view prefix, std::string_view fieldText) {
  const LabelLengths lengths = LabelLengthsOf(fieldText);
  return std::string(prefix) + "(" + std::to_string(lengths.command) + ":" + HalfOf(lengths.data) + ")";
}

}  // namespace

LineKind ClassifyLine(std::string_view line) {
  if (line.starts_with(kSystemPrefix)) return LineKind::kSystemCommand;
  if (!line.empty() && line.front() == kQuote && line.back() == kQuote) return LineKind::kMacroName;
  return LineKind::kCommandLine;
}

std::string MacroKeyOf(std::string_view line) { return WithoutChar(line, kQuote); }

// The remark is taken out before the colon is searched, so a colon inside it does not split the
// line. In text mode with remarks shown, "w04(a:b):AA BB" gives the command "w04", the data "AABB"
// and the remark "(a:b)".
ParsedLine ParseCommandLine(std::string_view line, const ParseOptions& options) {
  const std::string remark(RemarkOf(line));
  const std::string rest = WithoutChar(WithoutChar(WithoutOccurrences(line, remark), '('), ')');

  ParsedLine parsed;
  const auto colon = rest.find(':');
  // Without a colon the position is npos, and substr then takes the whole rest as the command.
  parsed.command = rest.substr(0, colon);
  const std::string data = colon == std::string::npos ? std::string() : WithoutBlanks(rest.substr(colon + 1));
  // Blanks in the command survive only if the callback accepts it exactly as written. Without a
  // callback they are removed.
  if (!options.supportsCommand || !options.supportsCommand(parsed.command)) {
    parsed.command = WithoutBlanks(parsed.command);
  }
  // In binary mode the marks must become hex digits before the conversion, so that each ends up as
  // the byte 0x0D.
  parsed.data = options.binaryProtocol ? HexPairsToBytes(ReplaceCrMarks(data, "0D")) : ReplaceCrMarks(data, "\r");
  // One parenthesis is enough to set the remark, which is empty if hidden or not closed. Without
  // any, the field keeps its default.
  if (line.find_first_of("()") != std::string_view::npos) parsed.remark = options.hideRemarks ? "" : remark;
  return parsed;
}

bool RequestsReopen(const ParsedLine& parsed) {
  return parsed.data.empty() && (parsed.command == "x" || parsed.command == "reset");
}

SystemCommand ParseSystemCommand(std::string_view line) {
  const std::string_view trimmed = Trimmed(line);
  // Lower-casing keeps every character in place, so prefix lengths measured
  // on the lower-case text hold for the original.
  const std::string lower = LowerCased(trimmed);
  const auto argumentAfter = [trimmed](std::string_view word) { return trimmed.substr(word.size()); };
  SystemCommand command;
  // This word must match the whole line, while the others accept an argument after them: "::Sleep
  // 500" gives 500 ms. An unknown word leaves the default kind in place.
  if (lower == kClearView) {
    command.kind = SystemCommandKind::kClearView;
  } else if (lower.starts_with(kSleep)) {
    command.kind = SystemCommandKind::kSleep;
    command.sleepMs = SleepMilliseconds(argumentAfter(kSleep));
  } else if (lower.starts_with(kMessage)) {
    command.kind = SystemCommandKind::kMessage;
    command.text = Trimmed(argumentAfter(kMessage));
  } else if (lower.starts_with(kLogView)) {
    command.kind = SystemCommandKind::kLogView;
    command.text = Trimmed(argumentAfter(kLogView));
  }
  return command;
}

// For a PC/SC reader the field without a colon counts as the hex digits of one APDU, and half of
// them is its length in bytes: "00A40000" gives "&APDU(4)".
std::string TerminalLengthLabel(std::string_view fieldText, bool pcscReader) {
  if (pcscReader) return "&APDU(" + HalfOf(LabelLengthsOf(fieldText).command) + ")";
  return CommandDataLabel("&Cmd:Data", fieldText);
}

std::string MacroLengthLabel(std::string_view fieldText) {
  return CommandDataLabel("(Remark)Command:Data", fieldText);
}

std::string PickedCommandText(std::string_view picked) {
  const bool takesData = std::find(kCommandsTakingData.begin(), kCommandsTakingData.end(), picked) !=
                         kCommandsTakingData.end();
  return takesData ? std::string(picked) + ":" : std::string(picked);
}

}  // namespace linesyntax
