/*
 * Computes the CRC bit by bit, low bit first, and appends it low byte first; empty data yield the
 * initial value 6363h.
 */
#include "readerlib/internal/crc16a.h"

namespace readerlib {

namespace {

constexpr uint16_t kInitialValue = 0x6363;
constexpr uint16_t kReflectedPolynomial = 0x8408;

}  // namespace

uint16_t Crc16A(std::span<const uint8_t> data) {
  uint16_t crc = kInitialValue;
  for (uint8_t byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) != 0 ? static_cast<uint16_t>((crc >> 1) ^ kReflectedPolynomial) : static_cast<uint16_t>(crc >> 1);
    }
  }
  return crc;
}

void AppendCrc16A(std::vector<uint8_t>& to, std::span<const uint8_t> data) {
  const uint16_t crc = Crc16A(data);
  // A CRC of 1234h is appended as 34h 12h.
  to.push_back(static_cast<uint8_t>(crc & 0xFF));
  to.push_back(static_cast<uint8_t>(crc >> 8));
}

}  // namespace readerlib
