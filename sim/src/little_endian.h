// Numbers in DESFire and SAM data: three-byte sizes and offsets and
// four-byte values, low byte first.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sim {

inline void AppendThreeBytes(std::vector<uint8_t>& to, size_t value) {
  for (int shift = 0; shift < 24; shift += 8) to.push_back(static_cast<uint8_t>(value >> shift & 0xFF));
}

inline uint32_t ThreeBytes(std::span<const uint8_t> bytes) {
  return static_cast<uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16);
}

inline void AppendFourBytes(std::vector<uint8_t>& to, int64_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) to.push_back(static_cast<uint8_t>(bits >> shift & 0xFF));
}

inline uint32_t FourBytes(std::span<const uint8_t> bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// A signed 32-bit value such as a DESFire value file holds.
inline int32_t SignedFourBytes(std::span<const uint8_t> bytes) { return static_cast<int32_t>(FourBytes(bytes)); }

}  // namespace sim
