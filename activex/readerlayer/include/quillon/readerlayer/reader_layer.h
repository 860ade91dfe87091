// The control's reader layer: opening a port with detection, the station
// scan, identification, executing named commands, replies the reader sends
// by itself, resynchronising and flushing, reading and changing the line
// settings, resetting.
//
// The control owns what these functions return: the reader model first
// goes, then the channel (which closes its port).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quillon/readerlayer/comm_channel.h"
#include "quillon/readerlayer/reader_model.h"

namespace quillon {

// Opens "comN" (any letter case; the port map resolves it) and detects the
// rate and protocol: at every rate of the table, the ASCII probe "pr" and
// then the binary probe "g" to station FFh. Null when the name is not a
// "com" name, the port does not open, or no rate and protocol answered.
std::unique_ptr<CommChannel> ReaderOpenPort(std::string_view portName);

// The station IDs on the line, in the order of their replies.
std::vector<uint8_t> ReaderScanStations(CommChannel& channel);

// Asks the reader at `station` for its version and creates the model of
// its family (Unknown when none matches).
std::unique_ptr<ReaderModel> ReaderIdentify(CommChannel& channel, uint8_t station);

// Sends a named command and collects its reply. ASCII: data and reply are
// text; binary: bytes (passed as the characters of the strings).
std::string ReaderExecute(ReaderModel& reader, std::string_view command, std::string_view data);
// One reply the reader sent by itself, within the reply time-out.
std::string ReaderReadResponse(ReaderModel& reader);
void ReaderResync(ReaderModel& reader);
// Discards pending input within the reply time-out.
void ReaderPurge(CommChannel& channel);
void ReaderReset(ReaderModel& reader);

ReaderCommSettings ReaderGetCommSettings(const ReaderModel& reader);
// Writes new line settings into the reader, resets it and reopens the
// port with them. An unknown protocol becomes ASCII, an unsupported rate
// 9600.
void ReaderChangeCommSettings(ReaderModel& reader, ReaderCommSettings settings);

}  // namespace quillon
