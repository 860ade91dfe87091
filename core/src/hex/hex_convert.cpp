/*
 * Converts between hex text and numbers or bytes, and encodes command fields for either protocol.
 * Nothing here reports bad input: characters that are not hex digits count as zero.
 */
#include "core/hex/hex_convert.h"

namespace {

constexpr int kDigitsPerWord = 8;
constexpr std::size_t kCharactersPerByte = 2;

uint32_t HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
  return 0;
}

}  // namespace

// Works from the last digit backwards, and from the ninth digit on starts again at the lowest
// position: "100000001" gives 1 + 1 = 2.
uint32_t HexToNumber(std::string_view text) {
  uint32_t result = 0;
  int position = 0;
  for (auto c = text.rbegin(); c != text.rend(); ++c, ++position) {
    // Added, not or-ed: folded digits of long texts carry into higher ones.
    result += HexDigitValue(*c) << (4 * (position % kDigitsPerWord));
  }
  return result;
}

std::string ByteToHex(uint8_t byte) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

std::string PadLeftWithZeros(std::string_view text, std::size_t width) {
  // The comparison keeps the unsigned subtraction from wrapping when the text is already wider.
  std::string padded(width > text.size() ? width - text.size() : 0, '0');
  padded += text;
  return padded;
}

std::string HexPairsToBytes(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() / kCharactersPerByte);
  // A single digit left over at the end is dropped: "ABC" gives only the byte AB.
  for (std::size_t i = 0; i + kCharactersPerByte <= text.size(); i += kCharactersPerByte) {
    bytes += static_cast<char>(HexToNumber(text.substr(i, kCharactersPerByte)));
  }
  return bytes;
}

std::string EncodeField(std::string_view text, bool binaryProtocol) {
  return binaryProtocol ? HexPairsToBytes(text) : std::string(text);
}

std::string EncodeByteField(std::string_view text, bool binaryProtocol) {
  if (text.empty() || !binaryProtocol) return std::string(text);
  // Always one byte, from the last two digits: "123" gives 0x23.
  return std::string(1, static_cast<char>(HexToNumber(text) & 0xFF));
}
