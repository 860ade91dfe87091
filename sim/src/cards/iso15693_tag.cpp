/*
 * Serves ISO 15693 requests for one simulated tag. Transparent unwraps the reader's data, splits
 * off the flags and the command code and hands the rest to Inventory or StayQuiet, then wraps
 * their answer for the reader; no answer means the tag stays silent. Both handlers work on the UID
 * in air order from AirUid. They share the flag quiet_: StayQuiet sets it, Inventory obeys it and
 * Deselect clears it.
 */
#include "cards/iso15693_tag.h"

#include <algorithm>

#include "cards/iso14443_frame.h"

namespace sim {

namespace {

constexpr uint8_t kIso15693Option = 0x0A;
constexpr uint8_t kInventoryFlag = 0x04;
constexpr uint8_t kAfiFlag = 0x10;        // with the inventory flag
constexpr uint8_t kAddressedFlag = 0x20;  // without the inventory flag
constexpr uint8_t kInventory = 0x01;
constexpr uint8_t kStayQuiet = 0x02;
constexpr uint8_t kOwnAfi = 0x00;
constexpr uint8_t kDsfid = 0x00;
constexpr uint8_t kErrorFlag = 0x01;
constexpr uint8_t kNotSupported = 0x01;
constexpr size_t kUidSize = 8;

}  // namespace

std::optional<std::vector<uint8_t>> Iso15693Tag::Transparent(std::span<const uint8_t> data) {
  const auto request = AirBytes(data);
  // Two bytes are the least a request can have; the reads of flags and command and the subspan
  // below rely on it.
  if (OptionByte(data) != kIso15693Option || request.size() < 2) return std::nullopt;
  const uint8_t flags = request[0];
  const uint8_t command = request[1];
  const auto parameters = request.subspan(2);
  std::optional<std::vector<uint8_t>> answer;
  if (command == kInventory && (flags & kInventoryFlag) != 0) {
    answer = Inventory(flags, parameters);
  } else if (command == kStayQuiet) {
    answer = StayQuiet(flags, parameters);
  } else {
    answer = std::vector<uint8_t>{kErrorFlag, kNotSupported};
  }
  if (!answer) return std::nullopt;
  return CardAnswer(*answer);
}

std::optional<std::vector<uint8_t>> Iso15693Tag::Inventory(uint8_t flags, std::span<const uint8_t> parameters) const {
  if (quiet_) return std::nullopt;
  if ((flags & kAfiFlag) != 0) {
    // The AFI byte comes before the mask length, so it must be dropped before that is read. As the
    // tag's own AFI is also 00h, a request with another AFI gets silence.
    if (parameters.empty() || (parameters[0] != 0x00 && parameters[0] != kOwnAfi)) return std::nullopt;
    parameters = parameters.subspan(1);
  }
  if (parameters.empty()) return std::nullopt;
  const uint8_t maskLength = parameters[0];
  if (!MaskMatches(maskLength, parameters.subspan(1))) return std::nullopt;
  std::vector<uint8_t> answer{0x00, kDsfid};
  const auto air = AirUid();
  answer.insert(answer.end(), air.begin(), air.end());
  return answer;
}

// Stay Quiet is addressed: flags with the address bit, 02h, the UID
// (least significant byte first). It has no answer.
std::optional<std::vector<uint8_t>> Iso15693Tag::StayQuiet(uint8_t flags, std::span<const uint8_t> parameters) {
  const auto air = AirUid();
  // The size is checked first because std::equal reads as many bytes of air as there are
  // parameters.
  if ((flags & kAddressedFlag) != 0 && parameters.size() == kUidSize &&
      std::equal(parameters.begin(), parameters.end(), air.begin())) {
    quiet_ = true;
  }
  return std::nullopt;
}

// The mask covers the UID's least significant `maskLength` bits, least
// significant byte first.
bool Iso15693Tag::MaskMatches(uint8_t maskLength, std::span<const uint8_t> mask) const {
  // A 12-bit mask needs exactly (12 + 7) / 8 = 2 bytes, and the loop leaves the high nibble of the
  // second unread. Length 0 takes no mask bytes and matches; more than 64 bits would run past the
  // UID.
  if (maskLength > 8 * kUidSize || mask.size() != static_cast<size_t>((maskLength + 7) / 8)) return false;
  const auto air = AirUid();
  for (int bit = 0; bit < maskLength; ++bit) {
    const int byte = bit / 8;
    const int shift = bit % 8;
    if (((mask[byte] >> shift) & 1) != ((air[byte] >> shift) & 1)) return false;
  }
  return true;
}

std::array<uint8_t, 8> Iso15693Tag::AirUid() const {
  std::array<uint8_t, 8> air{};
  std::reverse_copy(uid_.begin(), uid_.end(), air.begin());
  return air;
}

}  // namespace sim
