// The terminal's line language: whatever the user types (or a macro file
// holds) is classified, parsed as a command line in either protocol and as
// a system command, and measured for the length labels.
#include "core/terminal/line_syntax.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const uint8_t setup = input.ConsumeIntegral<uint8_t>();
  const std::string line = input.ConsumeRemainingBytesAsString();

  linesyntax::ParseOptions options;
  options.binaryProtocol = (setup & 1) != 0;
  options.hideRemarks = (setup & 2) != 0;
  if ((setup & 4) != 0) options.supportsCommand = [](std::string_view name) { return name.size() % 2 == 0; };

  linesyntax::ClassifyLine(line);
  linesyntax::MacroKeyOf(line);
  const linesyntax::ParsedLine parsed = linesyntax::ParseCommandLine(line, options);
  if (options.binaryProtocol && parsed.data.size() > line.size() / 2 + 1) __builtin_trap();
  linesyntax::RequestsReopen(parsed);
  const linesyntax::SystemCommand command = linesyntax::ParseSystemCommand(line);
  if (command.sleepMs < 0) __builtin_trap();
  linesyntax::TerminalLengthLabel(line, (setup & 8) != 0);
  linesyntax::MacroLengthLabel(line);
  linesyntax::PickedCommandText(line);
  return 0;
}
