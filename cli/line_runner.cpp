#include "line_runner.h"

#include "core/terminal/line_syntax.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <thread>

namespace {

// Severity of outcomes, for a macro whose lines end differently.
LineRunner::Outcome Worse(LineRunner::Outcome a, LineRunner::Outcome b) { return std::max(a, b); }

}  // namespace

LineRunner::Outcome LineRunner::Run(std::string_view line) {
  if (linesyntax::ClassifyLine(line) == linesyntax::LineKind::kMacroName) return RunMacro(line);
  return RunOne(line);
}

LineRunner::Outcome LineRunner::RunMacro(std::string_view line) {
  const std::string key = linesyntax::MacroKeyOf(line);
  const auto macro = macros_.find(key);
  if (macro == macros_.end() || !macro->second) {
    err_ << "no macro with lines named " << key << '\n';
    return Outcome::kInputError;
  }
  Outcome outcome = Outcome::kReplied;
  for (const std::string& macroLine : *macro->second) {
    outcome = Worse(outcome, RunOne(macroLine));
    if (outcome == Outcome::kDeviceLost) break;
  }
  return outcome;
}

LineRunner::Outcome LineRunner::RunOne(std::string_view line) {
  if (linesyntax::ClassifyLine(line) == linesyntax::LineKind::kSystemCommand) return RunSystemCommand(line);
  return RunCommandLine(line);
}

// The window's system commands, as far as they mean something without one.
LineRunner::Outcome LineRunner::RunSystemCommand(std::string_view line) {
  const linesyntax::SystemCommand command = linesyntax::ParseSystemCommand(line);
  switch (command.kind) {
    case linesyntax::SystemCommandKind::kSleep:
      std::this_thread::sleep_for(std::chrono::milliseconds(command.sleepMs));
      return Outcome::kReplied;
    case linesyntax::SystemCommandKind::kMessage:
      out_ << command.text << '\n';
      return Outcome::kReplied;
    case linesyntax::SystemCommandKind::kClearView:
      return Outcome::kReplied;
    case linesyntax::SystemCommandKind::kLogView:
      err_ << "::logview needs the desktop terminal's log\n";
      return Outcome::kInputError;
    case linesyntax::SystemCommandKind::kUnknown:
      break;
  }
  err_ << "Unknown system command!\n";
  return Outcome::kInputError;
}

LineRunner::Outcome LineRunner::RunCommandLine(std::string_view line) {
  CReaderClass* reader = session_.Reader();
  linesyntax::ParseOptions parseOptions;
  parseOptions.binaryProtocol = !session_.Ascii();
  parseOptions.supportsCommand = [reader](std::string_view name) {
    return ReaderSupportsCommand(reader, std::string(name).c_str());
  };
  const linesyntax::ParsedLine parsed = linesyntax::ParseCommandLine(line, parseOptions);
  if (parsed.remark && !parsed.remark->empty()) err_ << *parsed.remark << '\n';

  if (linesyntax::RequestsReopen(parsed)) {
    if (!session_.Reopen()) return Outcome::kDeviceLost;
    err_ << "reader reopened\n";
    return Outcome::kReplied;
  }

  std::array<uint8_t, kReaderReplySize> reply{};
  int32_t length = 0;
  if (options_.timing) ReaderArmTiming(reader);
  ReaderExecute(reader, parsed.command.c_str(), parsed.data.c_str(), static_cast<int32_t>(parsed.data.size()),
                reply.data(), &length);
  PrintTraceAndTiming();
  if (const int error = ReaderPortError(session_.Channel()); error != 0) {
    err_ << "Communication device lost: " << std::strerror(error) << '\n';
    return Outcome::kDeviceLost;
  }
  if (length == 0) {
    err_ << "no reply\n";
    return Outcome::kNoReply;
  }
  PrintReply(reply.data(), length);
  return Outcome::kReplied;
}

void LineRunner::PrintReply(const uint8_t* reply, int32_t length) {
  if (session_.Ascii()) {
    out_ << reinterpret_cast<const char*>(reply) << '\n';
    return;
  }
  for (int32_t i = 0; i < length; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, i == 0 ? "%02X" : " %02X", reply[i]);
    out_ << hex;
  }
  out_ << '\n';
}

void LineRunner::PrintTraceAndTiming() {
  CReaderClass* reader = session_.Reader();
  if (options_.trace) {
    char trace[kReaderTraceSize];
    if (ReaderGetTrace(reader, trace)[0] != 0) err_ << trace << '\n';
  }
  if (options_.timing) {
    const float ms = ReaderResponseTime(reader);
    if (ms != 0.0F) {
      char text[32];
      std::snprintf(text, sizeof text, "(%0.2f ms)", ms);
      err_ << text << '\n';
    }
  }
}
