// A terminal line parsed once into what it is: a macro call, a system
// command, a reader command or an APDU, with its remark, command and data.
// The run engine dispatches on this value; nothing parses the text again.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/terminal/line_syntax.h"

namespace run {

enum class LineKind {
  kMacro,          // "Folder:Name" in double quotes; `command` holds the macro key
  kSystemCommand,  // begins with "::"; `system` holds what it asks for
  kReaderCommand,  // a named or raw command of a serial reader, with data
  kApdu,           // a command APDU in hexadecimal for a PC/SC reader
};

struct TerminalLine {
  LineKind kind = LineKind::kReaderCommand;
  // The line as it was written.
  std::string text;
  // As linesyntax::ParsedLine: set when the line holds a parenthesis.
  std::optional<std::string> remark;
  // Reader command, APDU text or macro key.
  std::string command;
  // Reader command: text in the ASCII protocol, bytes in the binary one.
  std::string data;
  linesyntax::SystemCommand system;

  // Nothing to send: no command and no data.
  bool Empty() const { return command.empty() && data.empty(); }
  // A reader command or APDU line with nothing to send: blank, or a remark alone.
  bool SendsNothing() const { return (kind == LineKind::kReaderCommand || kind == LineKind::kApdu) && Empty(); }
  // "x" or "reset" alone: the terminal reopens the reader instead of sending.
  bool RequestsReopen() const;
};

struct LineContext {
  linesyntax::ParseOptions parse;
  // The open reader takes APDUs (PC/SC) rather than reader commands.
  bool apdu = false;
};

// Where a line comes from: lines typed or given on the command line may name
// a macro; the lines of a macro cannot.
enum class LineSource { kTyped, kMacro };

TerminalLine ParseTerminalLine(std::string_view text, LineSource source, const LineContext& context);

// A reader command given by its parts (the serial tools' buttons).
TerminalLine ReaderCommandLine(std::string command, std::string data);

// What goes to the reader, as the terminal shows a sent line: the APDU, or
// the command with ":" and its data when there is data. Data of the ASCII
// protocol shows as text with a carriage return as "<CR>"; data of the
// binary protocol as hexadecimal digits.
std::string SentLineText(const TerminalLine& line, bool asciiData);

}  // namespace run
