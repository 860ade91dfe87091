// Hexadecimal text as readers send and accept it: upper-case digits out,
// either case in; anything else is not a digit (a reader does not guess).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// Value of one hexadecimal digit, -1 for any other character.
int HexDigitValue(char c);

// Two upper-case digits per byte.
std::string HexString(std::span<const uint8_t> bytes);
std::string HexByte(uint8_t byte);

// Bytes of an even run of hexadecimal digits; empty optional otherwise.
std::optional<std::vector<uint8_t>> ParseHex(std::string_view text);
// One byte from exactly two digits.
std::optional<uint8_t> ParseHexByte(std::string_view text);

}  // namespace sim
