// Access conditions of Mifare Classic sector trailers.
//
// Bytes 6-8 of a trailer hold three bits C1 C2 C3 per block of the sector
// (block 3 = the trailer itself), each with an inverted copy. The condition
// number of a block is C1 C2 C3 read as a 3-bit number.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "cards/card.h"

namespace sim {

using AccessConditions = std::array<uint8_t, 4>;  // condition 0-7 per block of the sector

enum class DataAccess : uint8_t { kRead, kWrite, kIncrement, kDecrementTransferRestore };
enum class TrailerPart : uint8_t { kKeyA, kAccessBits, kKeyB };

// The conditions of bytes 6-8; empty when an inverted copy does not match.
std::optional<AccessConditions> DecodeAccessBits(std::span<const uint8_t, 3> bytes);
std::array<uint8_t, 3> EncodeAccessBits(const AccessConditions& conditions);

bool DataBlockAllows(uint8_t condition, DataAccess access, KeyType key);
bool TrailerAllowsRead(uint8_t condition, TrailerPart part, KeyType key);
bool TrailerAllowsWrite(uint8_t condition, TrailerPart part, KeyType key);
// Where key B can be read it is data, not a key: it grants nothing.
bool KeyBIsReadable(uint8_t trailerCondition);

}  // namespace sim
