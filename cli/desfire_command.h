// `tagwright-cli desfire N HEXINPUT [N HEXINPUT]...`: DESFire and SAM
// commands of the reader library's engine.
#pragma once

#include "exit_status.h"
#include "core/session/reader_session.h"

#include <iosfwd>
#include <span>
#include <string>

// Runs the commands, given as pairs of number and hex input ("-" for none),
// one after the other on the same reader, so the engine's session
// (authentication, file settings, block number) carries from one to the
// next. Prints each output on its own line: an optional result marker, then
// the data as hex pairs. Returns the status of the first failing command; the
// commands after it run only when `keepGoing`. A malformed pair runs nothing.
ExitStatus RunDesfireCommands(session::ReaderSession& session, std::span<const std::string> arguments, bool keepGoing,
                              std::ostream& out, std::ostream& err);
