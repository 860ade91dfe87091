/*
 * Computes the CRC bit by bit, lowest bit first; empty input gives 0000h.
 */
#include "crypto/x25_crc.h"

namespace sim {

uint16_t X25Crc(std::span<const uint8_t> bytes) {
  uint16_t crc = 0xFFFF;
  for (const uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0x8408 : crc >> 1;
  }
  return static_cast<uint16_t>(~crc);
}

}  // namespace sim
