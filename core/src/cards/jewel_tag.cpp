/*
 * Builds commands for the tag, wraps their bytes in frames and interprets the replies. A frame
 * carries one command byte: PositionOf tells the place of the byte in the command, FrameOf adds
 * the head for that place, and FrameAccepted judges the reply. The UID taken from a RID answer is
 * what BuildCommand needs for further commands.
 */
#include "core/cards/jewel_tag.h"

#include <algorithm>

#include "core/cards/iso13239_crc.h"

namespace cards::jewel {

namespace {

constexpr size_t kPayloadSize = 7;
constexpr size_t kUidOffsetInCommand = 3;
// Count byte and the two header bytes before the UID in a RID answer.
constexpr size_t kUidOffsetInAnswer = 3;

struct FrameHead {
  FramePosition position;
  std::array<uint8_t, 7> head;
};
constexpr std::array<FrameHead, 3> kFrameHeads = {{
    {FramePosition::kFirst, {0x00, 0x01, 0x07, 0x01, 0x00, 0x00, 0x00}},
    {FramePosition::kMiddle, {0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00}},
    {FramePosition::kLast, {0x00, 0x01, 0x00, 0x01, 0x2F, 0xFF, 0xFF}},
}};

constexpr size_t kRequestAnswerSize = 3;

}  // namespace

Command BuildCommand(uint8_t code, uint8_t address, uint8_t data, const Uid& uid) {
  Command command{code, address, data};
  std::copy(uid.begin(), uid.end(), command.begin() + kUidOffsetInCommand);
  // The CRC covers the seven bytes before it, so the UID must be in place first; it is stored low
  // byte first.
  const auto crc = Iso13239CrcBytes(std::span<const uint8_t>(command.data(), kPayloadSize));
  command[kPayloadSize] = crc[0];
  command[kPayloadSize + 1] = crc[1];
  return command;
}

// The UID is still unknown at this point, so zeros fill its place.
Command RidCommand() { return BuildCommand(kRid, 0, 0, Uid{}); }

Frame FrameOf(FramePosition position, uint8_t byte) {
  Frame frame{};
  for (const FrameHead& entry : kFrameHeads) {
    if (entry.position == position) std::copy(entry.head.begin(), entry.head.end(), frame.begin());
  }
  frame.back() = byte;
  return frame;
}

FramePosition PositionOf(size_t index, size_t count) {
  // Tested before the last position, so the only byte of a one-byte command counts as first.
  if (index == 0) return FramePosition::kFirst;
  return index + 1 == count ? FramePosition::kLast : FramePosition::kMiddle;
}

bool FrameAccepted(std::span<const uint8_t> reply, bool ascii) {
  // One zero digit among the first two is enough: "0A" and "20" pass, "1A" does not.
  if (ascii) return (!reply.empty() && reply[0] == '0') || (reply.size() > 1 && reply[1] == '0');
  // The binary reply is the byte the ASCII reply shows as two digits.
  return !reply.empty() && ((reply[0] >> 4) == 0 || (reply[0] & 0x0F) == 0);
}

std::optional<Uid> UidFromRidAnswer(std::span<const uint8_t> answer) {
  if (answer.size() != kRidAnswerSize) return std::nullopt;
  Uid uid{};
  std::copy_n(answer.begin() + kUidOffsetInAnswer, uid.size(), uid.begin());
  return uid;
}

bool RequestAnswered(std::span<const uint8_t> reply, bool ascii) {
  if (ascii) return (!reply.empty() && reply[0] == '0') || (reply.size() > 1 && reply[1] == '2');
  return reply.size() == kRequestAnswerSize;
}

}  // namespace cards::jewel
