// A memory tag without login: an 8-byte UID and 64 blocks of 4 or 16 bytes
// (as ISO 15693 tags and the like), read and written a block at a time.
#pragma once

#include <array>
#include <vector>

#include "cards/card.h"

namespace sim {

class MemoryTag final : public Card {
 public:
  static constexpr int kBlocks = 64;

  MemoryTag(std::array<uint8_t, 8> uid, int blockSize);

  std::string_view Type() const override { return blockSize_ == 4 ? "memtag4" : "memtag16"; }
  std::vector<uint8_t> Uid() const override { return {uid_.begin(), uid_.end()}; }

  CardResult<std::vector<uint8_t>> ReadData(int block) override;
  CardStatus WriteData(int block, std::span<const uint8_t> bytes) override;
  // The 16-byte commands of the other families: blocks of 16 bytes only.
  CardResult<Block> ReadBlock(int block) override;
  CardStatus WriteBlock(int block, const Block& data) override;

  int BlockCount() const override { return kBlocks; }
  // Blocks of 4 bytes are shown and set in the first 4 bytes of the 16.
  std::optional<Block> PeekBlock(int block) const override;
  bool PokeBlock(int block, const Block& data) override;

 private:
  bool InRange(int block) const { return block >= 0 && block < kBlocks; }

  std::array<uint8_t, 8> uid_;
  int blockSize_;
  std::vector<uint8_t> memory_;
};

}  // namespace sim
