// Hexadecimal text helpers of the ASCII protocol.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace readerlib {

// The value of the first two characters read as hexadecimal digits (either
// case); a character that is not a hexadecimal digit, or a missing one,
// counts as 0.
uint8_t HexPairToByte(std::string_view text);

// Appends the byte as two upper-case hexadecimal digits.
void AppendHexByte(std::string& text, uint8_t byte);

}  // namespace readerlib
