// The output side of `tagwright-cli --pcsc NAME exec`: what the run engine's
// APDU lines show without a window. Each response (data and SW1 SW2) goes to
// stdout as upper-case hex pairs on its own line; remarks, the terminal's
// PC/SC messages and errors go to stderr.
#pragma once

#include <iosfwd>

#include "cli_line_host.h"

class CliPcscLinePrinter : public CliLineHost {
 public:
  CliPcscLinePrinter(std::ostream& out, std::ostream& err) : CliLineHost(out, err) {}

  bool TimesExchanges() const override { return false; }

  // A PC/SC error prints the terminal's message and counts as no reply.
  run::Outcome ShowExchange(const run::TerminalLine& line, const run::Exchange& exchange, bool timed,
                            bool inRun) override;
  run::Outcome Reopen() override;
};
