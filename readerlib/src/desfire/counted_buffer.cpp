/*
 * Converts between byte strings and the caller's buffers in both protocols. Reading turns a null
 * buffer into empty input, while malformed ASCII text gives an empty optional, so the two stay
 * distinct. Writing checks the size before it touches the buffer.
 */
#include "desfire/counted_buffer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "reader/hex_text.h"
#include "readerlib/reader.h"

namespace readerlib {

namespace {

// The limit of the single length byte; a marker counts too, leaving 254 bytes for data.
constexpr size_t kMaxBinaryCount = 255;

bool IsHexDigit(uint8_t c) { return std::isxdigit(c) != 0; }

}  // namespace

std::optional<ByteString> DecodeHexText(std::span<const uint8_t> text) {
  // Empty text passes both tests and decodes to no bytes.
  if (text.size() % 2 != 0 || !std::all_of(text.begin(), text.end(), IsHexDigit)) return std::nullopt;
  ByteString bytes;
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    bytes.push_back(HexPairToByte({reinterpret_cast<const char*>(text.data() + i), 2}));
  }
  return bytes;
}

std::optional<ByteString> ReadCounted(bool ascii, const uint8_t* buffer) {
  if (buffer == nullptr) return ByteString{};
  if (!ascii) return ByteString(buffer + 1, buffer + 1 + buffer[0]);
  const size_t length = strnlen(reinterpret_cast<const char*>(buffer), kReaderReplySize);
  // No terminator was found within the limit, and strnlen reads no further.
  if (length == kReaderReplySize) return std::nullopt;
  return DecodeHexText({buffer, length});
}

bool WriteCounted(bool ascii, char marker, std::span<const uint8_t> bytes, uint8_t* buffer) {
  const size_t markerLength = marker != 0 ? 1 : 0;
  if (!ascii) {
    if (markerLength + bytes.size() > kMaxBinaryCount) return false;
    buffer[0] = static_cast<uint8_t>(markerLength + bytes.size());
    if (marker != 0) buffer[1] = static_cast<uint8_t>(marker);
    std::copy(bytes.begin(), bytes.end(), buffer + 1 + markerLength);
    return true;
  }
  std::string text;
  if (marker != 0) text += marker;
  for (uint8_t byte : bytes) AppendHexByte(text, byte);
  // The extra one is the terminating zero, which memcpy copies as well.
  if (text.size() + 1 > static_cast<size_t>(kReaderReplySize)) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace readerlib
