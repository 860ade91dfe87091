// The CRC-16 of ISO/IEC 13239 (X.25) that Jewel tags check on every
// command and put after every answer: reflected polynomial 8408h, start
// FFFFh, complemented, low byte first on the air.
#pragma once

#include <cstdint>
#include <span>

namespace sim {

uint16_t X25Crc(std::span<const uint8_t> bytes);

}  // namespace sim
