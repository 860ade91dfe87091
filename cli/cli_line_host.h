// What both of tagwright-cli's line printers show the same way without a
// window: remarks and errors on stderr, the window's system commands as far
// as they mean something without one, no loop and no hidden remarks. The
// serial and the PC/SC printer add how an exchange is shown and reopened.
#pragma once

#include <iosfwd>

#include "core/run/line_engine.h"

class CliLineHost : public run::LineHost {
 public:
  CliLineHost(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

  bool Loop() const override { return false; }
  bool HideRemarks() const override { return false; }
  bool WaitsForSingleLines() const override { return true; }

  void Remark(const std::string& remark) override;
  run::Outcome MacroMissing(const std::string& key) override;
  void RunChanged(bool) override {}

  void ClearView() override {}
  void ShowMessage(const std::string& text) override;
  run::Outcome SaveLog(const std::string& path) override;
  void PrintError(std::string_view text) override;

 protected:
  std::ostream& out_;
  std::ostream& err_;
};
