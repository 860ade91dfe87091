#include "core/run/terminal_line.h"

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

}  // namespace run
