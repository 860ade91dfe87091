/*
 * Converts bytes to upper-case hex text and back; parsing takes both cases, and one bad character
 * or an odd length rejects the whole text.
 */
#include "hex_text.h"

namespace sim {

namespace {
constexpr char kDigits[] = "0123456789ABCDEF";
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  // No digit has a negative value, so ParseHex can detect bad characters by sign.
  return -1;
}

std::string HexByte(uint8_t byte) { return {kDigits[byte >> 4], kDigits[byte & 0x0F]}; }

std::string HexString(std::span<const uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (uint8_t byte : bytes) text += HexByte(byte);
  return text;
}

std::optional<std::vector<uint8_t>> ParseHex(std::string_view text) {
  // Empty text passes and gives an empty vector, not an empty optional.
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = HexDigitValue(text[i]);
    const int low = HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(high << 4 | low));
  }
  return bytes;
}

std::optional<uint8_t> ParseHexByte(std::string_view text) {
  // This check also ensures that front() below has a byte to return, since ParseHex accepts empty
  // text.
  if (text.size() != 2) return std::nullopt;
  const auto bytes = ParseHex(text);
  if (!bytes) return std::nullopt;
  return bytes->front();
}

}  // namespace sim
