// Opening a channel on a given transport: what ReaderOpenPort does once the
// name is checked (manual settings, or detection of rate and protocol).
// Others reach it through OpenPortOver in the internal interface.
#pragma once

#include "channel/comm_serial.h"
#include "readerlib/internal/serial_transport.h"
#include "readerlib/reader.h"

#include <cstdint>
#include <memory>
#include <string>

namespace readerlib {

// The open channel, or null with ReaderLastOpenError set.
CCommSerial* OpenChannel(std::unique_ptr<SerialTransport> transport, const std::string& name, uint8_t flags,
                         const ReaderPortSettings* settings);

}  // namespace readerlib
