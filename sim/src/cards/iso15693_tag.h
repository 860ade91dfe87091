// An ISO 15693 vicinity tag behind the reader's transparent command "t"
// (option byte 0Ah: an ISO 15693 request).
//
// It answers the Inventory request (flags with the inventory bit, command
// 01h, optional AFI, mask length and mask) when the AFI and the mask match
// its own: flags 00h, DSFID, then its 8-byte UID, least significant byte
// first as on the air. Stay Quiet (02h) addressed to it silences it for
// every later inventory until the field goes off. Other requests get the
// error answer "not supported" (flags 01h, code 01h).
#pragma once

#include <array>
#include <cstdint>

#include "cards/card.h"

namespace sim {

using VicinityUid = std::array<uint8_t, 8>;  // most significant byte (E0h) first

class Iso15693Tag : public Card {
 public:
  explicit Iso15693Tag(const VicinityUid& uid) : uid_(uid) {}

  std::string_view Type() const override { return "iso15693"; }
  std::vector<uint8_t> Uid() const override { return {uid_.begin(), uid_.end()}; }
  void Deselect() override { quiet_ = false; }
  std::optional<std::vector<uint8_t>> Transparent(std::span<const uint8_t> data) override;

 private:
  std::optional<std::vector<uint8_t>> Inventory(uint8_t flags, std::span<const uint8_t> parameters) const;
  std::optional<std::vector<uint8_t>> StayQuiet(uint8_t flags, std::span<const uint8_t> parameters);
  bool MaskMatches(uint8_t maskLength, std::span<const uint8_t> mask) const;
  // The UID as sent on the air: least significant byte first.
  std::array<uint8_t, 8> AirUid() const;

  VicinityUid uid_;
  bool quiet_ = false;
};

}  // namespace sim
