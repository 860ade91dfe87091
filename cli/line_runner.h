// Running terminal lines from the command line, the same for a serial and a
// PC/SC reader: the macros for quoted lines and the run engine's loop.
#pragma once

#include <iosfwd>
#include <span>
#include <string>

#include "cli_options.h"
#include "exit_status.h"
#include "core/run/line_engine.h"
#include "core/terminal/macro_file.h"

// The macros of --macro-file, or of Tagwright.mac in the working directory.
// A file that cannot be read is reported on `err` and gives no macros.
macros::MacroTable LoadCliMacros(const CliOptions& options, std::ostream& err);

// Runs each line to its end, as the terminal would with Loop unchecked; a
// quoted macro name runs all of the macro's lines, and lines that send
// nothing are skipped. The worst outcome gives the exit status; a lost
// device ends the run.
ExitStatus RunCliLines(run::LineEngine& engine, std::span<const std::string> lines);
