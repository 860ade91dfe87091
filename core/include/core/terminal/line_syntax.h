// The terminal's line language, shared by the desktop terminal, the macro
// dialog and tagwright-cli.
//
// A line has the form (Remark)Command:Data, every part optional. A line
// beginning with "::" is a system command; a line enclosed in double quotes
// names a macro; anything else is a command line. A "blank" here is the
// space character.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace linesyntax {

enum class LineKind {
  kSystemCommand,  // begins with "::"
  kMacroName,      // first and last character are double quotes
  kCommandLine,
};

LineKind ClassifyLine(std::string_view line);

// The MacroTable key a quoted line names: the line without any double quote.
std::string MacroKeyOf(std::string_view line);

// True when the reader's family offers the named catalogue command; the
// terminal passes ReaderSupportsCommand of the open reader.
using CommandPredicate = std::function<bool(std::string_view)>;

struct ParseOptions {
  bool binaryProtocol = false;
  bool hideRemarks = false;
  CommandPredicate supportsCommand;  // empty: no command is supported
};

struct ParsedLine {
  std::string command;
  // ASCII protocol: text, with every "<CR>" mark (any letter case) turned
  // into a carriage return. Binary protocol: bytes.
  std::string data;
  // Set when the line holds a parenthesis: the remark with its parentheses,
  // e.g. "(Read UID)", which becomes the terminal's pending remark; empty
  // when remarks are hidden or no ")" follows the first "(". Unset when the
  // line has no parenthesis: the pending remark stays as it is.
  std::optional<std::string> remark;
};

// Parses a command line (or a macro line that is not a system command).
//
// The remark runs from the first "(" through the first ")" after it; every
// occurrence of it is cut from the line, then every remaining parenthesis.
// The rest splits at the first ":" into command and data. Blanks are removed
// from the data, and from the command unless the reader supports it as
// written, so "read block" keeps its blank while raw commands and APDUs
// lose theirs. In the binary protocol "<CR>" marks become "0D" and the data
// is converted pair by pair from the left, an odd last digit dropped.
ParsedLine ParseCommandLine(std::string_view line, const ParseOptions& options);

// "x" or "reset" (as typed) without data: the terminal reopens the reader
// instead of sending anything.
bool RequestsReopen(const ParsedLine& parsed);

enum class SystemCommandKind { kClearView, kSleep, kMessage, kLogView, kUnknown };

struct SystemCommand {
  SystemCommandKind kind = SystemCommandKind::kUnknown;
  int32_t sleepMs = 0;  // kSleep: never negative
  std::string text;     // kMessage: the message; kLogView: the file path
};

// Recognises a system command line. The command word is matched without
// regard to case on the trimmed line; the message and the path keep the
// case of the line and are trimmed of white space at both ends.
SystemCommand ParseSystemCommand(std::string_view line);

// The length label above the terminal's command field: "&Cmd:Data(c:d)" for
// a serial reader (command length, half the data length), "&APDU(n)" for a
// PC/SC reader (half the command length); an odd length shows one decimal.
std::string TerminalLengthLabel(std::string_view fieldText, bool pcscReader);

// The macro dialog's variant: "(Remark)Command:Data(c:d)".
std::string MacroLengthLabel(std::string_view fieldText);

// Catalogue commands that take data: picking one of them from the command
// list appends ":".
inline constexpr auto kCommandsTakingData = std::to_array<std::string_view>({
    "copy vblock",  "dec vblock",    "highspeed select", "inc vblock",      "iso apdu",       "iso attrib",
    "iso hltb",     "iso pps",       "iso rats",         "iso sel1",        "iso sel2",       "iso sel3",
    "iso slotmarker", "lock block",  "login",            "multiselect",     "read block",     "read register",
    "read userport", "read vblock",  "transfer data",    "write block",     "write masterkey", "write register",
    "write userport", "write vblock",
});

// The text the command field shows after a command was picked from the list.
std::string PickedCommandText(std::string_view picked);

// The catalogue names the terminal offers, in the order it asks the reader
// about them; it lists those the reader supports.
inline constexpr auto kTerminalCommandNames = std::to_array<std::string_view>({
    "antenna on",     "antenna off",    "continuous read", "copy vblock",    "dec vblock",      "highspeed select",
    "inc vblock",     "iso apdu",       "iso attrib",      "iso hlta",       "iso hltb",        "iso pps",
    "iso rats",       "iso reqa",       "iso reqb",        "iso sel1",       "iso sel2",        "iso sel3",
    "iso slotmarker", "iso wupa",       "iso wupb",        "led green",      "led off",         "led red",
    "lock block",     "login",          "multilist",       "multiselect",    "read block",      "read register",
    "read userport",  "read vblock",    "reset",           "select",         "transfer data",   "use all",
    "use icode",      "use icode epc",  "use icode uid",   "use iso14443a",  "use iso14443b",   "use iso15693",
    "use sr176",      "use tagit",      "version",         "write block",    "write masterkey", "write register",
    "write userport", "write vblock",
});

}  // namespace linesyntax
