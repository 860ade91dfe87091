// `tagwright-cli firmware FILE.efw --password TEXT [--eeprom] [--pin PIN]`:
// a whole firmware update, as the firmware page runs it.
#pragma once

#include "cli_options.h"
#include "exit_status.h"
#include "core/session/reader_session.h"

#include <iosfwd>

// Runs the update with a progress line on `err` and ends with the page's
// message of the result on `out`. Returns the exit status.
ExitStatus RunFirmwareUpdate(session::ReaderSession& session, const CliOptions& options, std::ostream& out, std::ostream& err);
