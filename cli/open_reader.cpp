/*
 * Passes the command line's settings to the session and opens the reader, reporting a failure on
 * the error stream.
 */
#include "open_reader.h"

#include <ostream>

bool OpenReader(session::ReaderSession& session, const CliOptions& options, std::ostream& err) {
  // No reader exists yet, so the timeout is set with a null reader before the session opens one.
  if (options.timeoutMs) ReaderSetTimeout(nullptr, *options.timeoutMs);
  session::OpenRequest request;
  request.device = options.port;
  request.manualSettings = options.manualSettings;
  request.station = options.station;
  const session::OpenError error = session.Open(request);
  if (error != session::OpenError::kNone) {
    err << session::OpenErrorMessage(error) << '\n';
    if (error == session::OpenError::kDevice) err << options.port << ": " << serialopen::OpenFailureReason() << '\n';
    return false;
  }
  if (options.trace) ReaderSetTrace(session.Reader(), 1);
  return true;
}
