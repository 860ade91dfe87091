// The 16-bit CRC of ISO/IEC 14443-3 type A (initial value 6363h, reflected
// polynomial 8408h, no final complement) that DESFire puts into enciphered
// data, stored low byte first.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace readerlib {

uint16_t Crc16A(std::span<const uint8_t> data);

// Appends the CRC of `data` to `to`, low byte first.
void AppendCrc16A(std::vector<uint8_t>& to, std::span<const uint8_t> data);

}  // namespace readerlib
