/*
 * Builds input buffers for DESFire commands and reads status, application ids, file ids and mode
 * echoes out of the reply buffers. A buffer has one of two layouts: zero-terminated text in ASCII
 * mode, or a count byte followed by that many bytes in binary mode. The list readers check the
 * status first and return an empty list when it is not OK.
 */
#include "core/cards/desfire_page_data.h"

#include <cstring>

#include "core/hex/hex_convert.h"

namespace desfirepage {

namespace {

constexpr std::string_view kStatusOk = "00";
constexpr size_t kAsciiListStart = 2;
// Equals kAsciiListStart but counts bytes: index 0 is the count and index 1 the status, whereas
// the ASCII list starts after two status digits.
constexpr size_t kBinaryListStart = 2;
constexpr size_t kApplicationIdChars = 6;
constexpr size_t kApplicationIdBytes = 3;
constexpr size_t kFileIdChars = 2;

constexpr uint8_t kDefaultFactor = 0x86;
constexpr uint8_t kGemelDesfire8Factor = 0x18;
constexpr uint8_t kGemelFactor = 0x84;

std::string HexOf(const uint8_t* bytes, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += ByteToHex(bytes[i]);
  return text;
}

// The ASCII reply cut into groups of `width` characters from character 2.
std::vector<std::string> TextGroups(const uint8_t* output, size_t width) {
  const std::string_view text(reinterpret_cast<const char*>(output));
  std::vector<std::string> groups;
  // The bound drops an incomplete last group.
  for (size_t at = kAsciiListStart; at + width <= text.size(); at += width) groups.emplace_back(text.substr(at, width));
  return groups;
}

}  // namespace

std::vector<uint8_t> CommandInput(std::string_view hex, bool binaryProtocol) {
  if (!binaryProtocol) {
    std::vector<uint8_t> input(hex.begin(), hex.end());
    input.push_back(0);
    return input;
  }
  const std::string bytes = HexPairsToBytes(hex);
  std::vector<uint8_t> input{static_cast<uint8_t>(bytes.size())};
  input.insert(input.end(), bytes.begin(), bytes.end());
  return input;
}

std::string_view ReplyOf(const uint8_t* output, bool binaryProtocol) {
  if (binaryProtocol) return {reinterpret_cast<const char*>(output + 1), output[0]};
  return reinterpret_cast<const char*>(output);
}

bool StatusOk(const uint8_t* output, bool binaryProtocol) {
  // output[1] belongs to the reply only when the count is at least 1.
  if (binaryProtocol) return output[0] >= 1 && output[1] == 0x00;
  return std::string_view(reinterpret_cast<const char*>(output)).substr(0, kStatusOk.size()) == kStatusOk;
}

std::vector<std::string> ApplicationIds(const uint8_t* output, bool binaryProtocol) {
  if (!StatusOk(output, binaryProtocol)) return {};
  if (!binaryProtocol) return TextGroups(output, kApplicationIdChars);
  std::vector<std::string> ids;
  // The count leaves itself out, so output[0] is also the index of the last reply byte, hence <=.
  // With a count of 7 the ids start at 2 and 5.
  for (size_t index = kBinaryListStart; index <= output[0]; index += kApplicationIdBytes) {
    ids.push_back(HexOf(output + index, kApplicationIdBytes));
  }
  return ids;
}

std::vector<std::string> FileIds(const uint8_t* output, bool binaryProtocol) {
  if (!StatusOk(output, binaryProtocol)) return {};
  if (!binaryProtocol) return TextGroups(output, kFileIdChars);
  std::vector<std::string> ids;
  for (size_t index = kBinaryListStart; index <= output[0]; ++index) ids.push_back(ByteToHex(output[index]));
  return ids;
}

// The mode must be the whole reply; a longer one that merely starts with it fails.
bool EchoesMode(const uint8_t* output, uint8_t mode, bool binaryProtocol) {
  if (binaryProtocol) return output[0] == 1 && output[1] == mode;
  return std::string_view(reinterpret_cast<const char*>(output)) == ByteToHex(mode);
}

uint8_t TransmissionFactor(bool gemel2Reader, bool desfire8Sam) {
  // desfire8Sam has no effect unless gemel2Reader is set.
  if (!gemel2Reader) return kDefaultFactor;
  return desfire8Sam ? kGemelDesfire8Factor : kGemelFactor;
}

}  // namespace desfirepage
