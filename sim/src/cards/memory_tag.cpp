/*
 * Keeps a tag's memory as one flat byte array and offers it in two ways. ReadData and WriteData
 * work in the tag's own block size, while ReadBlock and WriteBlock serve only tags whose blocks
 * have the full kBlockSize and go through PeekBlock and PokeBlock.
 */
#include "cards/memory_tag.h"

#include <algorithm>

namespace sim {

MemoryTag::MemoryTag(std::array<uint8_t, 8> uid, int blockSize)
    : uid_(uid), blockSize_(blockSize), memory_(static_cast<size_t>(kBlocks * blockSize), 0) {}

CardResult<std::vector<uint8_t>> MemoryTag::ReadData(int block) {
  if (!InRange(block)) return {CardStatus::kFailed, {}};
  const auto first = memory_.begin() + block * blockSize_;
  return {CardStatus::kOk, {first, first + blockSize_}};
}

CardStatus MemoryTag::WriteData(int block, std::span<const uint8_t> bytes) {
  if (!InRange(block) || bytes.size() > static_cast<size_t>(blockSize_)) return CardStatus::kFailed;
  // Shorter data replaces only the start of the block; the remaining bytes keep their values.
  std::copy(bytes.begin(), bytes.end(), memory_.begin() + block * blockSize_);
  return CardStatus::kOk;
}

CardResult<Block> MemoryTag::ReadBlock(int block) {
  const std::optional<Block> data = blockSize_ == kBlockSize ? PeekBlock(block) : std::nullopt;
  if (!data) return {CardStatus::kFailed, {}};
  return {CardStatus::kOk, *data};
}

CardStatus MemoryTag::WriteBlock(int block, const Block& data) {
  if (blockSize_ != kBlockSize) return CardStatus::kNotSupported;
  return PokeBlock(block, data) ? CardStatus::kOk : CardStatus::kFailed;
}

std::optional<Block> MemoryTag::PeekBlock(int block) const {
  if (!InRange(block)) return std::nullopt;
  Block data{};
  // Smaller blocks are padded with zeros. blockSize_ must not exceed kBlockSize, or the copy would
  // overrun data.
  std::copy_n(memory_.begin() + block * blockSize_, blockSize_, data.begin());
  return data;
}

bool MemoryTag::PokeBlock(int block, const Block& data) {
  if (!InRange(block)) return false;
  std::copy_n(data.begin(), blockSize_, memory_.begin() + block * blockSize_);
  return true;
}

}  // namespace sim
