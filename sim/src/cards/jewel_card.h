// A Jewel tag: 120 bytes of memory in 15 blocks of 8, the first block
// holding the UID and read-only. The reader reaches it through raw byte
// frames of its "t" command: a frame starting a command (7-bit frame),
// frames carrying the further bytes and a last frame after which the
// reader waits for the tag. The tag takes a command of 9 bytes (code,
// address, data, UID0-3, CRC-16 of ISO/IEC 13239 low byte first) and stays
// silent when the CRC or, except for RID, the UID does not match.
//
// What the reader answers: "00" to a frame that does not wait; to the last
// frame the tag's answer without its CRC, preceded by its length; "F" when
// the tag stays silent. A request (REQA, WUPA) is answered with the count
// 02 and the ATQA 0C00.
#pragma once

#include <array>
#include <vector>

#include "cards/card.h"

namespace sim {

class JewelCard : public Card {
 public:
  static constexpr int kMemorySize = 120;
  static constexpr uint8_t kHeaderRom0 = 0x11;
  static constexpr uint8_t kHeaderRom1 = 0x48;

  explicit JewelCard(std::array<uint8_t, 4> uid);

  std::string_view Type() const override { return "jewel"; }
  std::vector<uint8_t> Uid() const override { return {uid_.begin(), uid_.end()}; }
  void Deselect() override { pending_.clear(); }

  std::optional<std::vector<uint8_t>> Transparent(std::span<const uint8_t> data) override;

  // The memory in 16-byte pieces for the control channel (the last half empty).
  int BlockCount() const override { return (kMemorySize + kBlockSize - 1) / kBlockSize; }
  std::optional<Block> PeekBlock(int block) const override;
  bool PokeBlock(int block, const Block& data) override;

 private:
  enum class FrameKind { kFirst, kMiddle, kLast, kNone };
  static FrameKind KindOf(std::span<const uint8_t> frame);
  std::optional<std::vector<uint8_t>> TakeByte(FrameKind kind, uint8_t byte);
  std::optional<std::vector<uint8_t>> Run(std::span<const uint8_t> command);
  std::optional<std::vector<uint8_t>> Write(uint8_t address, uint8_t data, bool erase);
  bool Writable(uint8_t address) const;

  std::array<uint8_t, 4> uid_;
  std::array<uint8_t, kMemorySize> memory_{};
  std::vector<uint8_t> pending_;
};

}  // namespace sim
