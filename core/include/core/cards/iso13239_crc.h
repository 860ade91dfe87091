// The CRC-16 of ISO/IEC 13239 (the X.25 CRC): reflected polynomial 8408h,
// initial value FFFFh, result complemented. Cards store it low byte first.
// The Wiegand administration card protects its keys with it and Jewel tags
// check it on every command.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace cards {

uint16_t Iso13239Crc(std::span<const uint8_t> bytes);

// The CRC as it follows the data on a card or in a frame: low byte first.
std::array<uint8_t, 2> Iso13239CrcBytes(std::span<const uint8_t> bytes);

}  // namespace cards
