// Runs terminal lines: single lines, loops, macros and system commands, for
// the desktop terminal and for tagwright-cli alike.
//
// The engine is driven from outside and never waits on its own: Start()
// takes a line; a loop or macro then runs one step per call of Step(). The
// terminal window calls Step() on every tick of its poll timer; the
// command-line tool calls it until nothing runs any more. What a step shows,
// and how the reader is reopened, is the host's business.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/run/terminal_line.h"
#include "core/run/transmitter.h"
#include "core/terminal/macro_file.h"

namespace run {

// How a line ended, from best to worst.
enum class Outcome { kDone, kNoReply, kInputError, kDeviceLost };

Outcome Worse(Outcome a, Outcome b);

class LineHost {
 public:
  virtual ~LineHost() = default;

  // The "Loop" choice: a started line repeats, a macro starts over.
  virtual bool Loop() const = 0;
  virtual bool HideRemarks() const = 0;
  // Whether a single line waits for its reply (and is timed) or is only sent.
  virtual bool WaitsForSingleLines() const = 0;
  // Whether exchanges measure the response time.
  virtual bool TimesExchanges() const = 0;

  // A parsed line carried a remark (empty when remarks are hidden).
  virtual void Remark(const std::string& remark) = 0;
  // A line is about to be sent or started.
  virtual void PrepareSend() {}
  // A reader command or APDU goes to the reader now.
  virtual void LineSent(const TerminalLine& /*line*/) {}
  // Shows what came back for a line; `inRun` when a loop or macro step ran it.
  virtual Outcome ShowExchange(const TerminalLine& line, const Exchange& exchange, bool timed, bool inRun) = 0;
  // "x" or "reset" alone: close and open the reader again.
  virtual Outcome Reopen() = 0;
  // A quoted name that names no macro with lines.
  virtual Outcome MacroMissing(const std::string& key) = 0;
  // A loop or macro started or ended.
  virtual void RunChanged(bool runs) = 0;

  // System commands.
  virtual void ClearView() = 0;
  virtual void ShowMessage(const std::string& text) = 0;
  virtual Outcome SaveLog(const std::string& path) = 0;
  virtual void PrintError(std::string_view text) = 0;
};

class LineEngine {
 public:
  // The engine reads the macro table and never changes it; the owner stops
  // the engine before it replaces the table.
  LineEngine(LineHost& host, Transmitter& transmitter, const macros::MacroTable& macros)
      : host_(host), transmitter_(&transmitter), macros_(macros) {}

  // The reader the lines go to (a serial reader, a PC/SC reader).
  void SetTransmitter(Transmitter& transmitter) { transmitter_ = &transmitter; }

  // Parses a line for the current reader, reporting its remark.
  TerminalLine Parse(std::string_view text, LineSource source);

  // Takes a parsed typed line: a system command runs at once; a macro, or
  // any line while "Loop" is chosen, starts a run; "x" or "reset" alone
  // reopens the reader; any other line is sent once.
  Outcome Start(const TerminalLine& line);
  // A loop or macro runs and has something to send.
  bool Runs() const;
  // A macro is under way (its current line may have nothing to send).
  bool InMacro() const { return macroIndex_ != -1; }
  // One step of a run: the current line runs, then a macro moves on to its
  // next line (reopening the reader on the way where a line asks for it).
  Outcome Step();
  void Stop();

  // Runs a line to its end without pause: Start, then every step. A line
  // that sends nothing (blank, or a remark alone) is skipped, as the steps
  // of a macro skip such lines.
  Outcome RunToEnd(std::string_view text);

  // Exchanges one line now and shows the result; `inRun` as in ShowExchange.
  Outcome ExchangeLine(const TerminalLine& line, bool timed, bool inRun);

 private:
  Outcome RunSystemCommand(const linesyntax::SystemCommand& command);
  Outcome RunCurrent();
  Outcome Advance();
  void SetRunning(TerminalLine line);

  LineHost& host_;
  Transmitter* transmitter_;
  const macros::MacroTable& macros_;

  const std::vector<std::string>* macro_ = nullptr;
  int macroIndex_ = -1;
  TerminalLine running_;
};

}  // namespace run
