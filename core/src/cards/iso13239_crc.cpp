/*
 * Computes the CRC bit by bit, least significant bit first, starting from all ones and
 * complementing the end result, so empty input gives 0.
 */
#include "core/cards/iso13239_crc.h"

namespace cards {

namespace {

constexpr uint16_t kReflectedPolynomial = 0x8408;
constexpr uint16_t kInitialValue = 0xFFFF;

}  // namespace

uint16_t Iso13239Crc(std::span<const uint8_t> bytes) {
  uint16_t crc = kInitialValue;
  for (const uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) != 0 ? static_cast<uint16_t>((crc >> 1) ^ kReflectedPolynomial) : static_cast<uint16_t>(crc >> 1);
    }
  }
  return static_cast<uint16_t>(~crc);
}

std::array<uint8_t, 2> Iso13239CrcBytes(std::span<const uint8_t> bytes) {
  const uint16_t crc = Iso13239Crc(bytes);
  // Low byte first: a CRC of 0x906E becomes 6E 90.
  return {static_cast<uint8_t>(crc & 0xFF), static_cast<uint8_t>(crc >> 8)};
}

}  // namespace cards
