/*
 * Converts card data between raw bytes and the form the connection's protocol uses, which is
 * hexadecimal text in ASCII mode and the bytes themselves in binary mode.
 */
#include "core/cards/card_bytes.h"

#include <cctype>

#include "core/hex/hex_convert.h"

namespace cards {

std::string HexText(std::span<const uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const uint8_t byte : bytes) text += ByteToHex(byte);
  return text;
}

std::optional<Bytes> ReplyBytes(std::span<const uint8_t> reply, bool ascii) {
  if (!ascii) return Bytes(reply.begin(), reply.end());
  // HexPairsToBytes gets only whole pairs of hexadecimal digits; an empty reply passes and gives
  // empty bytes, not nullopt.
  if (reply.size() % 2 != 0) return std::nullopt;
  for (const uint8_t character : reply) {
    if (std::isxdigit(character) == 0) return std::nullopt;
  }
  const std::string bytes = HexPairsToBytes({reinterpret_cast<const char*>(reply.data()), reply.size()});
  return Bytes(bytes.begin(), bytes.end());
}

std::string WireData(std::span<const uint8_t> bytes, bool ascii) {
  if (ascii) return HexText(bytes);
  return {bytes.begin(), bytes.end()};
}

}  // namespace cards
