/*
 * Converts between a signed value with its address byte and the 16-byte block, whose redundant
 * copies let decoding reject other content.
 */
#include "cards/value_block.h"

namespace sim {

namespace {

void PutValue(Block& block, int offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) block[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetValue(const Block& block, int offset) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(block[offset + i]) << (8 * i);
  return value;
}

}  // namespace

Block EncodeValueBlock(int32_t value, uint8_t address) {
  // Unsigned bits make the inverted copy plain: -1 is stored as FFFFFFFF with the copy 00000000.
  const auto bits = static_cast<uint32_t>(value);
  Block block{};
  PutValue(block, 0, bits);
  PutValue(block, 4, ~bits);
  PutValue(block, 8, bits);
  block[12] = address;
  block[13] = static_cast<uint8_t>(~address);
  block[14] = address;
  block[15] = static_cast<uint8_t>(~address);
  return block;
}

std::optional<int32_t> DecodeValueBlock(const Block& block) {
  const uint32_t value = GetValue(block, 0);
  // A block of zeros fails here, as the inverse of 0 is FFFFFFFF.
  if (GetValue(block, 4) != ~value || GetValue(block, 8) != value) return std::nullopt;
  // The cast is needed because ~ yields an int: ~05h is -6, not FAh.
  if (block[13] != static_cast<uint8_t>(~block[12]) || block[14] != block[12] || block[15] != block[13]) {
    return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

}  // namespace sim
