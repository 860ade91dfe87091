/*
 * Builds the data fields of card commands from typed text, as text for the ASCII protocol or as
 * bytes for the binary one. Fields are simply joined without separators, so their order is part of
 * the format.
 */
#include "core/cards/mifare_fields.h"

#include "core/hex/hex_convert.h"

namespace cards {

namespace {

constexpr std::size_t kKeyWidth = 12;
// Keys of this length are taken as typed, never padded.
constexpr std::size_t kUnpaddedKeyLength = 8;
constexpr char kCarriageReturn = '\r';

}  // namespace

// Short keys gain leading zeros: "1234" becomes "000000001234". Keys longer than 12 characters
// pass unchanged.
std::string PadKeyField(std::string_view key) {
  if (key.empty() || key == kStoredKeyMark || key.size() == kUnpaddedKeyLength) return std::string(key);
  return PadLeftWithZeros(key, kKeyWidth);
}

std::string LoginData(std::string_view sector, std::string_view type, std::string_view key, bool binaryProtocol) {
  std::string data = EncodeByteField(sector, binaryProtocol);
  if (!type.empty()) data += EncodeByteField(type, binaryProtocol);
  if (key == kStoredKeyMark) {
    // The stored key mark is replaced by a carriage return in both protocols.
    data += kCarriageReturn;
  } else {
    data += EncodeField(key, binaryProtocol);
  }
  return data;
}

std::string BlockValueData(std::string_view block, std::string_view value, bool binaryProtocol) {
  return EncodeByteField(block, binaryProtocol) + EncodeField(value, binaryProtocol);
}

std::string CopyBlockData(std::string_view source, std::string_view destination, bool binaryProtocol) {
  return EncodeByteField(source, binaryProtocol) + EncodeByteField(destination, binaryProtocol);
}

}  // namespace cards
