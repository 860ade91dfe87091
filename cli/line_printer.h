// The output side of `tagwright-cli exec`: what the run engine's lines show
// without a window. Replies go to stdout, one per line: text in the ASCII
// protocol, upper-case hex pairs in the binary one. Remarks, trace, timing
// and errors go to stderr.
#pragma once

#include <iosfwd>

#include "cli_options.h"
#include "core/run/line_engine.h"
#include "core/run/serial_transmitter.h"
#include "core/session/reader_session.h"

class CliLinePrinter : public run::LineHost {
 public:
  CliLinePrinter(session::ReaderSession& session, run::SerialTransmitter& transmitter, const CliOptions& options,
                 std::ostream& out, std::ostream& err)
      : session_(session), transmitter_(transmitter), options_(options), out_(out), err_(err) {}

  bool Loop() const override { return false; }
  bool HideRemarks() const override { return false; }
  bool WaitsForSingleLines() const override { return true; }
  bool TimesExchanges() const override { return options_.timing; }

  void Remark(const std::string& remark) override;
  run::Outcome ShowExchange(const run::TerminalLine& line, const run::Exchange& exchange, bool timed,
                            bool inRun) override;
  run::Outcome Reopen() override;
  run::Outcome MacroMissing(const std::string& key) override;
  void RunChanged(bool) override {}

  void ClearView() override {}
  void ShowMessage(const std::string& text) override;
  run::Outcome SaveLog(const std::string& path) override;
  void PrintError(std::string_view text) override;

 private:
  void PrintReply(const std::string& reply);
  void PrintTraceAndTiming(const run::Exchange& exchange, bool timed);

  session::ReaderSession& session_;
  run::SerialTransmitter& transmitter_;
  const CliOptions& options_;
  std::ostream& out_;
  std::ostream& err_;
};
