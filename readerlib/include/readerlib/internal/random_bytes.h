// Random numbers for the authentications, from the kernel's generator.
#pragma once

#include <cstdint>
#include <span>

namespace readerlib {

// False when the generator is unavailable; the bytes must then not be used.
bool FillRandom(std::span<uint8_t> bytes);

}  // namespace readerlib
