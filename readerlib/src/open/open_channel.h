// Opening a channel on a given transport: what ReaderOpenPort does once the
// name is checked (manual settings, or detection of rate and protocol), so
// that tests and fuzz targets can open on a scripted line.
#pragma once

#include "channel/comm_serial.h"
#include "platform/serial_transport.h"
#include "readerlib/reader.h"

#include <cstdint>
#include <memory>
#include <string>

// The open channel, or null with ReaderLastOpenError set.
CCommSerial* OpenChannel(std::unique_ptr<SerialTransport> transport, const std::string& name, uint8_t flags,
                         const ReaderPortSettings* settings);
