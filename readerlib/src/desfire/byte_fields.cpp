/*
 * Converts between numbers and 3-byte fields, and joins byte strings.
 */
#include "desfire/byte_fields.h"

namespace readerlib {

// The span must hold at least three bytes; 01 02 03 gives 030201h.
uint32_t ThreeByteValue(std::span<const uint8_t> bytes) {
  return static_cast<uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16);
}

// Bits above the low 24 are dropped, so 1000000h is written as 00 00 00.
void AppendThreeBytes(ByteString& to, size_t value) {
  to.push_back(static_cast<uint8_t>(value & 0xFF));
  to.push_back(static_cast<uint8_t>(value >> 8 & 0xFF));
  to.push_back(static_cast<uint8_t>(value >> 16 & 0xFF));
}

ByteString Concatenate(std::span<const uint8_t> first, std::span<const uint8_t> second) {
  ByteString joined(first.begin(), first.end());
  joined.insert(joined.end(), second.begin(), second.end());
  return joined;
}

}  // namespace readerlib
