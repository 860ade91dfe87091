// Bytes of card data as the pages send and receive them: hexadecimal text
// in the ASCII protocol, the bytes themselves in the binary protocol.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cards {

using Bytes = std::vector<uint8_t>;

// "%02X" per byte.
std::string HexText(std::span<const uint8_t> bytes);

// The bytes of a reply: in the ASCII protocol its text read as pairs of
// hexadecimal digits, empty when the text is not such pairs (an "F", "N" or
// "?" answer); in the binary protocol the reply bytes as they are.
std::optional<Bytes> ReplyBytes(std::span<const uint8_t> reply, bool ascii);

// Data for the wire from their bytes: the hexadecimal text in the ASCII
// protocol, the bytes in the binary protocol.
std::string WireData(std::span<const uint8_t> bytes, bool ascii);

}  // namespace cards
