// The 16-bit CRC of ISO/IEC 14443-3 type A inside enciphered DESFire data:
// the plain bytes, their CRC (low byte first) and zero padding to whole
// cipher blocks.
#pragma once

#include <optional>
#include <span>

#include "crypto/des_cipher.h"

namespace sim {

void AppendCrc(Bytes& to, std::span<const uint8_t> data);
// The data, their CRC and zero padding to whole blocks.
Bytes WithCrcAndPadding(std::span<const uint8_t> data);
// The first `length` bytes are followed by their CRC and zeros only.
bool CrcAndPaddingFollow(std::span<const uint8_t> plain, size_t length);
// The length of the data in front of CRC and padding when it is not known
// in advance (a whole file was read). The most padding is tried first: a
// reading with padding p always fits with p - 1 too, because the CRC over
// the data and the CRC's low byte is the CRC's high byte followed by 00h.
std::optional<size_t> LengthBeforeCrc(std::span<const uint8_t> plain);

}  // namespace sim
