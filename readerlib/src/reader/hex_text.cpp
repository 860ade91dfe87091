/*
 * Converts single bytes to and from two-digit hexadecimal text, high digit first, with no way to
 * report malformed input.
 */
#include "reader/hex_text.h"

namespace readerlib {

namespace {

uint8_t HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  return 0;
}

}  // namespace

uint8_t HexPairToByte(std::string_view text) {
  // Each digit is judged on its own, so "7" gives 0x70 and "G5" gives 0x05.
  const uint8_t high = text.size() > 0 ? HexDigitValue(text[0]) : 0;
  const uint8_t low = text.size() > 1 ? HexDigitValue(text[1]) : 0;
  return static_cast<uint8_t>(high << 4 | low);
}

void AppendHexByte(std::string& text, uint8_t byte) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  text += kDigits[byte >> 4];
  text += kDigits[byte & 0x0F];
}

}  // namespace readerlib
