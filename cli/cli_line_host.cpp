/*
 * Writes what a line run has to report without a window: messages go to out_, remarks and errors
 * to err_, and a missing macro or a log to save ends in an input error.
 */
#include "cli_line_host.h"

#include <ostream>

void CliLineHost::Remark(const std::string& remark) {
  if (!remark.empty()) err_ << remark << '\n';
}

run::Outcome CliLineHost::MacroMissing(const std::string& key) {
  err_ << "no macro with lines named " << key << '\n';
  return run::Outcome::kInputError;
}

void CliLineHost::ShowMessage(const std::string& text) { out_ << text << '\n'; }

run::Outcome CliLineHost::SaveLog(const std::string&) {
  err_ << "::logview needs the desktop terminal's log\n";
  return run::Outcome::kInputError;
}

void CliLineHost::PrintError(std::string_view text) { err_ << text << '\n'; }
