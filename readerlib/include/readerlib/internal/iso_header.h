// The ISO 14443 low-level commands go through the reader's transparent
// command "t": the data become a count byte, an option byte and the bytes
// for the card. In the ASCII protocol the same bytes travel as hex text.
#pragma once

#include <cstdint>
#include <vector>

namespace readerlib {

// The firmware families differ in "iso hlta" and in the parameter of "iso rats".
enum class IsoDialect { kPolyvantGemel, kCardis };

// Rewrites `data` (bytes, or hex text in the ASCII protocol) for the ISO
// command with catalogue number 36-49.
void ApplyIsoHeader(int number, IsoDialect dialect, bool ascii, std::vector<uint8_t>& data);

}  // namespace readerlib
