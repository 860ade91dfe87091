// Runs terminal lines on an open reader without a window: command lines
// (named or raw commands with data), quoted macro names and system
// commands, in the terminal's line syntax. Replies go to stdout, one per
// line: text in the ASCII protocol, upper-case hex pairs in the binary one.
#pragma once

#include "reader_session.h"

#include "core/terminal/macro_file.h"

#include <iosfwd>
#include <string_view>

class LineRunner {
 public:
  enum class Outcome { kReplied, kNoReply, kInputError, kDeviceLost };

  LineRunner(ReaderSession& session, const CliOptions& options, macros::MacroTable macros, std::ostream& out,
             std::ostream& err)
      : session_(session), options_(options), macros_(std::move(macros)), out_(out), err_(err) {}

  // Runs one line given on the command line; a quoted macro name runs all
  // of the macro's lines. The worst outcome of its lines counts.
  Outcome Run(std::string_view line);

 private:
  Outcome RunMacro(std::string_view line);
  Outcome RunOne(std::string_view line);
  Outcome RunSystemCommand(std::string_view line);
  Outcome RunCommandLine(std::string_view line);
  void PrintReply(const uint8_t* reply, int32_t length);
  void PrintTraceAndTiming();

  ReaderSession& session_;
  const CliOptions& options_;
  macros::MacroTable macros_;
  std::ostream& out_;
  std::ostream& err_;
};
