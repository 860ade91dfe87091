// tagwright-cli's PC/SC commands: `readers`, and `info` and `exec` on the
// PC/SC reader named by --pcsc, opened as the desktop program opens it.
#pragma once

#include <iosfwd>

#include "cli_options.h"
#include "exit_status.h"

// The PC/SC readers, one per line.
ExitStatus ListPcscReaders(std::ostream& out, std::ostream& err);
// `info` or `exec` with --pcsc.
ExitStatus RunPcscCommand(const CliOptions& options, std::ostream& out, std::ostream& err);
