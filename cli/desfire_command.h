// `tagwright-cli desfire N HEXINPUT`: one DESFire or SAM command of the
// reader library's engine.
#pragma once

#include "exit_status.h"
#include "core/session/reader_session.h"

#include <iosfwd>
#include <string_view>

// Runs the command and prints its output: an optional result marker, then
// the data as hex pairs. Returns the exit status.
ExitStatus RunDesfireCommand(session::ReaderSession& session, std::string_view number, std::string_view hexInput, std::ostream& out,
                             std::ostream& err);
