// Channels and reader models for the toolkit's own programs, without going
// through port detection and identification: a channel over any byte
// transport (the scripted line of tests and fuzz targets), the platform's
// serial port, a reader model of a known family, the wire form of a named
// command per family, and a fresh DESFire command engine.
#pragma once

#include "readerlib/internal/family_profile.h"
#include "readerlib/internal/serial_transport.h"
#include "readerlib/reader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace readerlib {

// Closes and frees a channel.
struct ChannelRelease {
  void operator()(CCommClass* channel) const { ReaderClosePort(channel); }
};
using ChannelHandle = std::unique_ptr<CCommClass, ChannelRelease>;

// Frees a reader model.
struct ReaderModelRelease {
  void operator()(CReaderClass* reader) const { ReaderRelease(reader); }
};
using ReaderModelHandle = std::unique_ptr<CReaderClass, ReaderModelRelease>;

// The platform's serial port, closed.
std::unique_ptr<SerialTransport> NewPlatformSerialPort();

// A channel over `transport`, opened on `devicePath` at the channel's
// default settings without probing the line; `statusByte` stands for what
// an open would have detected. Null when the transport does not open.
ChannelHandle OpenChannelOver(std::unique_ptr<SerialTransport> transport, const std::string& devicePath,
                              bool statusByte);

// Opens a channel over `transport` as ReaderOpenPort opens a named port:
// with the manual `settings`, or detecting rate and protocol as `flags` ask.
// Null, with ReaderLastOpenError set, when it fails.
ChannelHandle OpenPortOver(std::unique_ptr<SerialTransport> transport, const std::string& name, uint8_t flags,
                           const ReaderPortSettings* settings);

// The reader model of the family on the channel, as identification would
// have made it from `versionText`.
ReaderModelHandle NewReaderModel(CCommClass* channel, const FamilyProfile& family, const std::string& versionText);

// Turns a command name and its data into the family's wire command and
// data in the given protocol; a name outside the catalogue is left
// unchanged, an unsupported one becomes empty.
void TranslateForFamily(const FamilyProfile& family, bool ascii, std::string& name, std::vector<uint8_t>& data);

// Forgets every DESFire session, key and selection of the command engine.
void ResetDesfireEngine();

}  // namespace readerlib
