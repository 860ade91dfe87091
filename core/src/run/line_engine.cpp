#include "core/run/line_engine.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace run {

Outcome Worse(Outcome a, Outcome b) { return std::max(a, b); }

TerminalLine LineEngine::Parse(std::string_view text, LineSource source) {
  TerminalLine line = ParseTerminalLine(text, source, transmitter_->Context(host_.HideRemarks()));
  if (line.remark) host_.Remark(*line.remark);
  return line;
}

bool LineEngine::Runs() const { return (host_.Loop() || InMacro()) && !running_.Empty(); }

void LineEngine::Stop() {
  running_ = {};
  macro_ = nullptr;
  macroIndex_ = -1;
  host_.RunChanged(false);
}

void LineEngine::SetRunning(TerminalLine line) {
  running_ = std::move(line);
  host_.RunChanged(true);
}

Outcome LineEngine::Start(const TerminalLine& typed) {
  if (typed.kind == LineKind::kSystemCommand) return RunSystemCommand(typed.system);
  TerminalLine line = typed;
  if (typed.kind == LineKind::kMacro) {
    const auto macro = macros_.find(typed.command);
    if (macro == macros_.end() || !macro->second || macro->second->empty()) return host_.MacroMissing(typed.command);
    macro_ = &*macro->second;
    macroIndex_ = 0;
    line = Parse(macro_->front(), LineSource::kMacro);
  } else {
    macro_ = nullptr;
    macroIndex_ = -1;
  }
  host_.PrepareSend();
  if (line.RequestsReopen()) {
    const Outcome reopened = host_.Reopen();
    // A host whose reopen ends every run (the terminal rebuilds its command
    // list) has stopped the macro; otherwise it goes on after this line.
    if (reopened == Outcome::kDeviceLost) {
      Stop();
      return reopened;
    }
    return macroIndex_ == -1 ? reopened : Worse(reopened, Advance());
  }
  if (host_.Loop() || macroIndex_ != -1) {
    SetRunning(std::move(line));
    return Outcome::kDone;
  }
  if (line.kind == LineKind::kApdu || host_.WaitsForSingleLines()) {
    return ExchangeLine(line, host_.TimesExchanges(), false);
  }
  host_.LineSent(line);
  transmitter_->Send(line);
  return Outcome::kDone;
}

Outcome LineEngine::Step() {
  Outcome outcome = Runs() ? RunCurrent() : Outcome::kDone;
  if (outcome == Outcome::kDeviceLost) {
    Stop();
    return outcome;
  }
  if (macroIndex_ != -1 && macro_ != nullptr) outcome = Worse(outcome, Advance());
  return outcome;
}

Outcome LineEngine::RunCurrent() {
  if (running_.kind == LineKind::kSystemCommand) return RunSystemCommand(running_.system);
  return ExchangeLine(running_, host_.TimesExchanges(), true);
}

Outcome LineEngine::ExchangeLine(const TerminalLine& line, bool timed, bool inRun) {
  host_.LineSent(line);
  const Exchange exchange = transmitter_->Execute(line, timed);
  return host_.ShowExchange(line, exchange, timed, inRun);
}

// Moves a macro on to its next line. Lines that ask for a reopen are done at
// once, and the macro carries on with the line after them.
Outcome LineEngine::Advance() {
  const std::vector<std::string>& lines = *macro_;
  // A looping macro made only of "x" and "reset" lines would reopen the
  // reader forever within one step; one pass over its lines ends it.
  size_t reopens = 0;
  Outcome outcome = Outcome::kDone;
  for (;;) {
    if (++macroIndex_ >= static_cast<int>(lines.size())) {
      if (!host_.Loop()) {
        Stop();
        return outcome;
      }
      macroIndex_ = 0;
    }
    TerminalLine line = Parse(lines[static_cast<size_t>(macroIndex_)], LineSource::kMacro);
    if (!line.RequestsReopen()) {
      SetRunning(std::move(line));
      return outcome;
    }
    if (++reopens > lines.size()) {
      Stop();
      return outcome;
    }
    // Reopening may end every run (the terminal rebuilds its command list);
    // the macro carries on with its next line all the same.
    const auto macro = macro_;
    const int index = macroIndex_;
    outcome = Worse(outcome, host_.Reopen());
    if (outcome == Outcome::kDeviceLost) {
      Stop();
      return outcome;
    }
    macro_ = macro;
    macroIndex_ = index;
    SetRunning(std::move(line));
  }
}

Outcome LineEngine::RunSystemCommand(const linesyntax::SystemCommand& command) {
  switch (command.kind) {
    case linesyntax::SystemCommandKind::kClearView:
      host_.ClearView();
      return Outcome::kDone;
    case linesyntax::SystemCommandKind::kSleep:
      // The caller does not respond while it waits, as a macro expects.
      std::this_thread::sleep_for(std::chrono::milliseconds(command.sleepMs));
      return Outcome::kDone;
    case linesyntax::SystemCommandKind::kMessage:
      host_.ShowMessage(command.text);
      return Outcome::kDone;
    case linesyntax::SystemCommandKind::kLogView:
      return host_.SaveLog(command.text);
    case linesyntax::SystemCommandKind::kUnknown:
      break;
  }
  host_.PrintError("Unknown system command!");
  return Outcome::kInputError;
}

Outcome LineEngine::RunToEnd(std::string_view text) {
  const TerminalLine line = Parse(text, LineSource::kTyped);
  if (line.SendsNothing()) return Outcome::kDone;
  Outcome outcome = Start(line);
  while ((Runs() || InMacro()) && outcome != Outcome::kDeviceLost) outcome = Worse(outcome, Step());
  return outcome;
}

}  // namespace run
