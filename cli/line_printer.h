// The output side of `tagwright-cli exec`: what the run engine's lines show
// without a window. Replies go to stdout, one per line: text in the ASCII
// protocol, upper-case hex pairs in the binary one. Remarks, trace, timing
// and errors go to stderr.
#pragma once

#include <iosfwd>

#include "cli_options.h"
#include "cli_line_host.h"
#include "core/run/serial_transmitter.h"
#include "core/session/reader_session.h"

class CliLinePrinter : public CliLineHost {
 public:
  CliLinePrinter(session::ReaderSession& session, run::SerialTransmitter& transmitter, const CliOptions& options,
                 std::ostream& out, std::ostream& err)
      : CliLineHost(out, err), session_(session), transmitter_(transmitter), options_(options) {}

  bool TimesExchanges() const override { return options_.timing; }

  run::Outcome ShowExchange(const run::TerminalLine& line, const run::Exchange& exchange, bool timed,
                            bool inRun) override;
  run::Outcome Reopen() override;

 private:
  void PrintReply(const std::string& reply);
  void PrintTraceAndTiming(const run::Exchange& exchange, bool timed);

  session::ReaderSession& session_;
  run::SerialTransmitter& transmitter_;
  const CliOptions& options_;
};
