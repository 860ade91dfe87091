// The Mifare value-block format: the value (signed, 32 bit, low byte first),
// its inverted copy, the value again, then the address byte, its inverse,
// the address and its inverse.
#pragma once

#include <cstdint>
#include <optional>

#include "cards/card.h"

namespace sim {

Block EncodeValueBlock(int32_t value, uint8_t address);
// The value of a block in value-block format; empty for any other content.
std::optional<int32_t> DecodeValueBlock(const Block& block);

}  // namespace sim
