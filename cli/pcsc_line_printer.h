// The output side of `tagwright-cli --pcsc NAME exec`: what the run engine's
// APDU lines show without a window. Each response (data and SW1 SW2) goes to
// stdout as upper-case hex pairs on its own line; remarks, the terminal's
// PC/SC messages and errors go to stderr.
#pragma once

#include <iosfwd>

#include "core/run/line_engine.h"

class CliPcscLinePrinter : public run::LineHost {
 public:
  CliPcscLinePrinter(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

  bool Loop() const override { return false; }
  bool HideRemarks() const override { return false; }
  bool WaitsForSingleLines() const override { return true; }
  bool TimesExchanges() const override { return false; }

  void Remark(const std::string& remark) override;
  // A PC/SC error prints the terminal's message and counts as no reply.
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
  std::ostream& out_;
  std::ostream& err_;
};
