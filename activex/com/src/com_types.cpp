/*
 * Turns result codes and GUIDs into text and parses GUID text back. Printing uses upper-case
 * hexadecimal, while parsing accepts either case, so a GUID that was printed always parses back to
 * an equal value.
 */
#include "quillon/com/com_types.h"

#include <cctype>
#include <cstdio>

std::string HresultText(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(hr));
  return text;
}

std::string GuidToString(const GUID& guid) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.data1, guid.data2,
                guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4], guid.data4[5],
                guid.data4[6], guid.data4[7]);
  return text;
}

namespace {

// Reads `digits` hexadecimal digits at `position`; false on anything else.
bool ReadHex(std::string_view text, size_t position, int digits, uint32_t& value) {
  value = 0;
  for (int i = 0; i < digits; ++i) {
    const auto c = static_cast<unsigned char>(text[position + static_cast<size_t>(i)]);
    if (!std::isxdigit(c)) return false;
    // Each digit shifts the value by four bits: for "1F", 1 becomes 1 * 16 + 15 = 31.
    value = value << 4 | static_cast<uint32_t>(std::isdigit(c) ? c - '0' : std::toupper(c) - 'A' + 10);
  }
  return true;
}

}  // namespace

// The length test comes first because the fixed indexes and ReadHex do no bounds checks of their
// own.
std::optional<GUID> GuidFromString(std::string_view text) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  if (text.size() != 38 || text.front() != '{' || text.back() != '}' || text[9] != '-' || text[14] != '-' ||
      text[19] != '-' || text[24] != '-') {
    return std::nullopt;
  }
  GUID guid;
  uint32_t value = 0;
  if (!ReadHex(text, 1, 8, guid.data1)) return std::nullopt;
  if (!ReadHex(text, 10, 4, value)) return std::nullopt;
  guid.data2 = static_cast<uint16_t>(value);
  if (!ReadHex(text, 15, 4, value)) return std::nullopt;
  guid.data3 = static_cast<uint16_t>(value);
  // The fourth group holds the first two bytes; position 24 is the dash, and the last byte ends
  // before the brace at 37.
  constexpr size_t kBytePositions[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (size_t i = 0; i < 8; ++i) {
    if (!ReadHex(text, kBytePositions[i], 2, value)) return std::nullopt;
    guid.data4[i] = static_cast<uint8_t>(value);
  }
  return guid;
}
