/*
 * Sorts a line of text into a system command, a macro call or a command with data, and turns lines
 * back into text for display. ParseTerminalLine tests for these in that order, and whatever is
 * neither of the first two goes to the command parser. The resulting kind decides which fields are
 * filled and how the line engine runs it.
 */
#include "core/run/terminal_line.h"

#include <cstdint>

#include "core/hex/hex_convert.h"

namespace run {

bool TerminalLine::RequestsReopen() const {
  return kind == LineKind::kReaderCommand && linesyntax::RequestsReopen({command, data, remark});
}

TerminalLine ParseTerminalLine(std::string_view text, LineSource source, const LineContext& context) {
  TerminalLine line;
  line.text = text;
  const linesyntax::LineKind syntax = linesyntax::ClassifyLine(text);
  if (syntax == linesyntax::LineKind::kSystemCommand) {
    line.kind = LineKind::kSystemCommand;
    line.command = text;
    line.system = linesyntax::ParseSystemCommand(text);
    return line;
  }
  // Only typed lines can name a macro. The same text inside a macro is parsed as an ordinary
  // command, so macros do not nest.
  if (syntax == linesyntax::LineKind::kMacroName && source == LineSource::kTyped) {
    line.kind = LineKind::kMacro;
    line.command = linesyntax::MacroKeyOf(text);
    return line;
  }
  linesyntax::ParsedLine parsed = linesyntax::ParseCommandLine(text, context.parse);
  line.kind = context.apdu ? LineKind::kApdu : LineKind::kReaderCommand;
  line.command = std::move(parsed.command);
  line.data = std::move(parsed.data);
  line.remark = std::move(parsed.remark);
  return line;
}

TerminalLine ReaderCommandLine(std::string command, std::string data) {
  TerminalLine line;
  line.kind = LineKind::kReaderCommand;
  line.command = std::move(command);
  line.data = std::move(data);
  return line;
}

namespace {

std::string AsciiDataText(const std::string& data) {
  std::string text;
  for (const char c : data) text += c == '\r' ? std::string("<CR>") : std::string(1, c);
  return text;
}

std::string HexDataText(const std::string& data) {
  std::string text;
  for (const char c : data) text += ByteToHex(static_cast<uint8_t>(c));
  return text;
}

}  // namespace

std::string SentLineText(const TerminalLine& line, bool asciiData) {
  // Data is shown for reader commands only; without data the colon is dropped too. Command "w"
  // with data "ab" and a carriage return reads "w:ab<CR>" in the ASCII form.
  if (line.kind != LineKind::kReaderCommand || line.data.empty()) return line.command;
  return line.command + ":" + (asciiData ? AsciiDataText(line.data) : HexDataText(line.data));
}

}  // namespace run
