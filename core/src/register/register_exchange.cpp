/*
 * Copies registers between a reader and a value buffer, and sends the short commands that apply,
 * check or set single settings. Locations turns a catalogue row into pairs of buffer position and
 * register address; ReadAll and WriteAll walk that same list, so a buffer must be written back
 * with the row it was read with. Commands go out through Execute, whose ascii flag picks hex text
 * or raw bytes both for the data sent and for how the reply is decoded.
 */
#include "core/register/register_exchange.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "core/hex/hex_convert.h"

namespace registerio {
namespace {

constexpr char kApplyReplyLetter = 'X';
constexpr size_t kAsciiApplyReplyLength = 5;
constexpr size_t kBinaryApplyReplyLength = 3;

struct Reply {
  std::array<uint8_t, kReaderReplySize> bytes{};
  int32_t length = 0;

  // The span points into this Reply, so it must not outlive it.
  std::span<const uint8_t> Data() const { return {bytes.data(), static_cast<size_t>(length)}; }
};

// Runs one command with its data bytes in the wire form of the protocol.
// An ASCII reply is text; its length is the text's.
Reply Execute(CReaderClass* reader, bool ascii, const char* command, std::initializer_list<uint8_t> data) {
  std::string wire;
  for (uint8_t byte : data) wire += ascii ? ByteToHex(byte) : std::string(1, static_cast<char>(byte));
  Reply reply;
  // The size is passed separately because binary data may contain a zero byte, which would end a C
  // string early.
  ReaderExecute(reader, command, wire.c_str(), static_cast<int32_t>(wire.size()), reply.bytes.data(), &reply.length);
  if (ascii) reply.length = static_cast<int32_t>(strnlen(reinterpret_cast<const char*>(reply.bytes.data()), kReaderReplySize));
  return reply;
}

uint8_t RegisterValue(const Reply& reply, bool ascii) {
  if (ascii) return static_cast<uint8_t>(HexToNumber(reinterpret_cast<const char*>(reply.bytes.data())));
  return reply.length > 0 ? reply.bytes[0] : 0;
}

// The caller must make sure that two characters exist at the offset; ParseApplyReply does so by
// checking the length first.
uint8_t HexPairAt(std::span<const uint8_t> text, size_t offset) {
  return static_cast<uint8_t>(HexToNumber(std::string_view(reinterpret_cast<const char*>(text.data()) + offset, 2)));
}

}  // namespace

std::vector<Location> Locations(int row) {
  std::vector<Location> locations;
  for (int slot = 0; slot < catalogue::kRegisterSlots; ++slot) {
    const auto& entry = catalogue::RegisterSlot(row, slot / catalogue::kSlotsPerTab, slot % catalogue::kSlotsPerTab);
    // Address 0 marks a slot without a register. It is skipped but still uses up its position, so
    // later registers do not shift in the buffer.
    if (entry.address != 0) locations.push_back({slot, entry.address});
  }
  for (int index = 0; index < catalogue::kFlagRegisters; ++index) {
    const auto& flag = catalogue::FlagRegister(row, index);
    if (flag.address != 0) locations.push_back({catalogue::kFlagBufferOffset + index, flag.address});
  }
  for (int index = 0; index < catalogue::kOperationModeRegisters; ++index) {
    const auto& mode = catalogue::OperationModeRegister(row, index);
    if (mode.address != 0) locations.push_back({catalogue::kOperationModeBufferOffset + index, mode.address});
  }
  return locations;
}

void ReadAll(CReaderClass* reader, bool ascii, int row, ValueBuffer& values) {
  for (const Location& location : Locations(row)) {
    values[static_cast<size_t>(location.position)] =
        RegisterValue(Execute(reader, ascii, "read register", {location.address}), ascii);
  }
}

void WriteAll(CReaderClass* reader, bool ascii, int row, const ValueBuffer& values) {
  for (const Location& location : Locations(row)) {
    Execute(reader, ascii, "write register", {location.address, values[static_cast<size_t>(location.position)]});
  }
}

std::optional<CommSettings> ParseApplyReply(std::span<const uint8_t> reply, bool ascii) {
  const size_t expected = ascii ? kAsciiApplyReplyLength : kBinaryApplyReplyLength;
  // The size is compared first, so an empty reply never reaches reply[0]. In ASCII, "X0A1F" gives
  // 10 and 31; in binary the same answer is three bytes: X, 10, 31.
  if (reply.size() != expected || reply[0] != kApplyReplyLetter) return std::nullopt;
  if (ascii) return CommSettings{HexPairAt(reply, 1), HexPairAt(reply, 3)};
  return CommSettings{reply[1], reply[2]};
}

std::optional<CommSettings> RequestApply(CReaderClass* reader, bool ascii) {
  return ParseApplyReply(Execute(reader, ascii, "ox", {}).Data(), ascii);
}

// Frame kind 1 is refused only with two bytes and kind 2 only with one; any other length fails
// whatever the kind.
bool FramingHolds(int32_t replyLength, uint8_t frameKind) {
  if (replyLength == 2) return frameKind != 1;
  if (replyLength == 1) return frameKind != 2;
  return false;
}

bool CheckFraming(CReaderClass* reader) {
  const uint8_t frameKind = ReaderGetFrameKind(reader);
  // Passes false because FramingHolds needs the length the reader reported, not a text length;
  // with no data bytes the flag changes nothing in what is sent.
  return FramingHolds(Execute(reader, false, "pr", {}).length, frameKind);
}

// For a register of 0x25, the two-bit field is bits 4 and 5, giving 2, and the bit argument is
// ignored. With any other id, bit 2 of the same register gives 1.
uint8_t ImmediateFlagValue(uint8_t flagRegister, int bit, uint8_t immediateId) {
  constexpr int kTwoBitFieldShift = 4;
  if (immediateId == catalogue::kTwoBitFieldImmediateId) return (flagRegister >> kTwoBitFieldShift) & 0x03;
  return (flagRegister >> bit) & 0x01;
}

void SendImmediate(CReaderClass* reader, bool ascii, const char* command, uint8_t immediateId, uint8_t value) {
  Execute(reader, ascii, command, {immediateId, value});
}

}  // namespace registerio
