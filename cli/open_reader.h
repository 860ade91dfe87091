// Opening the reader that --port names, with the command line's settings.
#pragma once

#include <iosfwd>

#include "cli_options.h"
#include "core/session/reader_session.h"

// Opens and identifies; on failure prints the error and its reason on `err`.
bool OpenReader(session::ReaderSession& session, const CliOptions& options, std::ostream& err);
