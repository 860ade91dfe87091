/*
 * Simulates the tag's side of a command that arrives one byte per reader frame. Transparent sorts
 * each frame by its head, TakeByte gathers the payload bytes in pending_, and the last frame sends
 * the gathered command to Run, which checks length, CRC and UID before it touches memory_. A first
 * frame, a request or Deselect drops a half-sent command. The control channel bypasses all this
 * through PeekBlock and PokeBlock.
 */
#include "cards/jewel_card.h"

#include <algorithm>

#include "crypto/x25_crc.h"

namespace sim {

namespace {

constexpr size_t kCommandSize = 9;
constexpr size_t kCrcOffset = 7;
constexpr size_t kFrameSize = 8;

constexpr uint8_t kRid = 0x78;
constexpr uint8_t kReadAll = 0x00;
constexpr uint8_t kRead = 0x01;
constexpr uint8_t kWriteErase = 0x53;
constexpr uint8_t kWriteNoErase = 0x1A;

constexpr std::array<uint8_t, 3> kRequestA = {0x01, 0xE3, 0x26};
constexpr std::array<uint8_t, 3> kWakeUpA = {0x01, 0xE3, 0x52};
const std::vector<uint8_t> kAtqaAnswer = {0x02, 0x0C, 0x00};
const std::vector<uint8_t> kSent = {0x00};

// Heads of the byte frames: 00 01, bit count 07 for a first frame, 01, and
// 2F FF FF where the reader is to wait for the tag.
constexpr std::array<uint8_t, 7> kFirstHead = {0x00, 0x01, 0x07, 0x01, 0x00, 0x00, 0x00};
constexpr std::array<uint8_t, 7> kMiddleHead = {0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00};
constexpr std::array<uint8_t, 7> kLastHead = {0x00, 0x01, 0x00, 0x01, 0x2F, 0xFF, 0xFF};

// Address byte: block in bits 3-6, byte in bits 0-2; block 0 is the UID.
constexpr int kBytesPerBlock = 8;
constexpr uint8_t kLockByte0 = 0x70;
constexpr uint8_t kLockByte1 = 0x71;

// Puts the byte count in front, not counting itself: a read of address 08h holding 5Ah gives 02 08
// 5A. The longest answer, from read all, is 2 + 120 = 122 bytes, so the count fits one byte.
std::vector<uint8_t> WithLength(std::vector<uint8_t> answer) {
  answer.insert(answer.begin(), static_cast<uint8_t>(answer.size()));
  return answer;
}

}  // namespace

JewelCard::JewelCard(std::array<uint8_t, 4> uid) : uid_(uid) {
  // Block 0 carries the UID too, so that the read commands return it from memory_ like other data.
  std::copy(uid_.begin(), uid_.end(), memory_.begin());
}

// The first seven bytes must match a head exactly; the eighth is the command byte carried and
// plays no part in the choice.
JewelCard::FrameKind JewelCard::KindOf(std::span<const uint8_t> frame) {
  if (frame.size() != kFrameSize) return FrameKind::kNone;
  const auto head = frame.first(kFirstHead.size());
  if (std::equal(head.begin(), head.end(), kFirstHead.begin())) return FrameKind::kFirst;
  if (std::equal(head.begin(), head.end(), kMiddleHead.begin())) return FrameKind::kMiddle;
  if (std::equal(head.begin(), head.end(), kLastHead.begin())) return FrameKind::kLast;
  return FrameKind::kNone;
}

std::optional<std::vector<uint8_t>> JewelCard::Transparent(std::span<const uint8_t> data) {
  if (std::equal(data.begin(), data.end(), kRequestA.begin(), kRequestA.end()) ||
      std::equal(data.begin(), data.end(), kWakeUpA.begin(), kWakeUpA.end())) {
    pending_.clear();
    return kAtqaAnswer;
  }
  const FrameKind kind = KindOf(data);
  if (kind == FrameKind::kNone) return std::nullopt;
  return TakeByte(kind, data.back());
}

std::optional<std::vector<uint8_t>> JewelCard::TakeByte(FrameKind kind, uint8_t byte) {
  if (kind == FrameKind::kFirst) pending_.clear();
  pending_.push_back(byte);
  // Frames before the last are acknowledged even if the command turns out wrong; length and CRC
  // can only be judged once it is complete.
  if (kind != FrameKind::kLast) return kSent;
  const std::vector<uint8_t> command = std::move(pending_);
  // A moved-from vector has no specified content, so it is emptied explicitly before the next
  // command.
  pending_.clear();
  return Run(command);
}

std::optional<std::vector<uint8_t>> JewelCard::Run(std::span<const uint8_t> command) {
  if (command.size() != kCommandSize) return std::nullopt;
  const uint16_t crc = X25Crc(command.first(kCrcOffset));
  // The CRC covers the seven bytes before it, and its low byte is sent first.
  if (command[kCrcOffset] != (crc & 0xFF) || command[kCrcOffset + 1] != (crc >> 8)) return std::nullopt;
  const uint8_t code = command[0];
  const uint8_t address = command[1];
  const uint8_t data = command[2];
  // RID is answered ahead of the UID check because the reader uses it to learn the UID.
  if (code == kRid) return WithLength({kHeaderRom0, kHeaderRom1, uid_[0], uid_[1], uid_[2], uid_[3]});
  if (!std::equal(uid_.begin(), uid_.end(), command.begin() + 3)) return std::nullopt;
  // This bound protects the memory_ accesses in the cases below. Read all ignores the address, so
  // it is exempt.
  if (address >= kMemorySize && code != kReadAll) return std::nullopt;
  switch (code) {
    case kReadAll: {
      std::vector<uint8_t> answer{kHeaderRom0, kHeaderRom1};
      answer.insert(answer.end(), memory_.begin(), memory_.end());
      return WithLength(std::move(answer));
    }
    case kRead:
      return WithLength({address, memory_[address]});
    case kWriteErase:
      return Write(address, data, true);
    case kWriteNoErase:
      return Write(address, data, false);
    default:
      return std::nullopt;
  }
}

// Lock byte 0 bit n protects block n (0-7), lock byte 1 bit n block n + 8.
bool JewelCard::Writable(uint8_t address) const {
  const int block = address / kBytesPerBlock;
  if (block == 0) return false;
  // Address 45h is byte 69, which lies in block 8 and is guarded by bit 0 of lock byte 1.
  const uint8_t lock = block < 8 ? memory_[kLockByte0] : memory_[kLockByte1];
  return (lock & (1u << (block % 8))) == 0;
}

std::optional<std::vector<uint8_t>> JewelCard::Write(uint8_t address, uint8_t data, bool erase) {
  if (!Writable(address)) return std::nullopt;
  // Without erase, bits can only be set: F0h written over 0Fh leaves FFh. The answer therefore
  // reports the stored value, not the one sent.
  memory_[address] = erase ? data : static_cast<uint8_t>(memory_[address] | data);
  return WithLength({address, memory_[address]});
}

std::optional<Block> JewelCard::PeekBlock(int block) const {
  if (block < 0 || block >= BlockCount()) return std::nullopt;
  Block data{};
  const int from = block * kBlockSize;
  // The 120 bytes fill seven and a half pieces. Block 7 starts at 112, so only 8 bytes are copied
  // and the rest of data stays zero.
  std::copy_n(memory_.begin() + from, std::min(kBlockSize, kMemorySize - from), data.begin());
  return data;
}

bool JewelCard::PokeBlock(int block, const Block& data) {
  if (block < 0 || block >= BlockCount()) return false;
  const int from = block * kBlockSize;
  // Writes without asking Writable, so lock bits do not stop the control channel, and block 7
  // reaches the lock bytes themselves.
  std::copy_n(data.begin(), std::min(kBlockSize, kMemorySize - from), memory_.begin() + from);
  return true;
}

}  // namespace sim
