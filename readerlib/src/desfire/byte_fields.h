// Small byte-field helpers of the DESFire and SAM commands.
#pragma once

#include <cstdint>
#include <span>

#include "desfire/outcome.h"

namespace readerlib {

// DESFire's 3-byte lengths and offsets, low byte first.
uint32_t ThreeByteValue(std::span<const uint8_t> bytes);
void AppendThreeBytes(ByteString& to, size_t value);

// `first` followed by `second`.
ByteString Concatenate(std::span<const uint8_t> first, std::span<const uint8_t> second);

}  // namespace readerlib
