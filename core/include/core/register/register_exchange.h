// The reader exchanges of the register page: reading and writing a family's
// registers into and from the value buffer, making the reader take over new
// communication settings ("ox"), checking the binary framing afterwards
// ("pr"), and changing one setting at once ("og", "of"). Qt-free.
//
// Every exchange waits for its reply. In the ASCII protocol each data byte
// travels as two upper-case hexadecimal digits, in the binary protocol as
// the byte itself.
#pragma once

#include <readerlib/reader.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/register/register_catalogue.h"

namespace registerio {

using ValueBuffer = std::array<uint8_t, catalogue::kValueBufferSize>;

// A register of a family and the value-buffer position that holds it.
struct Location {
  int position;
  uint8_t address;
};

// The family's registers in reading and writing order: the register slots,
// the flag registers and the operation-mode registers that have an address.
std::vector<Location> Locations(int row);

// "read register" for each of the family's registers into the buffer.
// Replies are taken as they come: no reply reads as 0.
void ReadAll(CReaderClass* reader, bool ascii, int row, ValueBuffer& values);
// "write register" for each of the family's registers; replies are not checked.
void WriteAll(CReaderClass* reader, bool ascii, int row, const ValueBuffer& values);

// Protocol and baud code that the reader takes over on "ox".
struct CommSettings {
  uint8_t protocol;
  uint8_t baudCode;
};
// The settings of an "ox" reply ('X', protocol, baud code: five characters
// in ASCII, three bytes in binary), or nothing for a reply of another shape.
std::optional<CommSettings> ParseApplyReply(std::span<const uint8_t> reply, bool ascii);
// Sends "ox" and reads its reply.
std::optional<CommSettings> RequestApply(CReaderClass* reader, bool ascii);

// Whether a "pr" reply of this length fits the binary frame kind of the
// channel (1: without status byte, 2: with it). A reader that changed its
// framing answers with the other length.
bool FramingHolds(int32_t replyLength, uint8_t frameKind);
// Sends "pr" over a channel now in the binary protocol and checks its framing.
bool CheckFraming(CReaderClass* reader);

// The bit value that "of" sends for a flag bit: the two-bit field "Rst.
// Recov. Time Mult." (bits 4 and 5) as a number 0 to 3, otherwise the bit.
uint8_t ImmediateFlagValue(uint8_t flagRegister, int bit, uint8_t immediateId);
// "og" (register) or "of" (flag bit) with the immediate id and the value;
// the reply is not used.
void SendImmediate(CReaderClass* reader, bool ascii, const char* command, uint8_t immediateId, uint8_t value);

}  // namespace registerio
