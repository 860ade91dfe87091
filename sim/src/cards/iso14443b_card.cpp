#include "cards/iso14443b_card.h"

#include <algorithm>

#include "cards/iso14443_frame.h"

namespace sim {

namespace {

constexpr uint8_t kAntiFactor = 0x05;  // APf of REQB/WUPB, low nibble of a slot marker
constexpr uint8_t kAttrib = 0x1D;
constexpr uint8_t kHltb = 0x50;
constexpr uint8_t kWakeUpBit = 0x08;
constexpr uint8_t kSlotCodeMask = 0x07;
constexpr uint8_t kAtqbStart = 0x50;
constexpr size_t kRequestSize = 3;      // APf, AFI, PARAM
constexpr size_t kAttribMinSize = 9;    // 1Dh, PUPI, four parameters
constexpr size_t kHltbSize = 5;         // 50h, PUPI
constexpr uint8_t kAnyAfi = 0x00;
constexpr uint8_t kOwnAfi = 0x00;
constexpr int kMaxSlotCode = 4;         // 16 slots

// Application data (4 bytes), then protocol info: bit rates (same both
// ways), maximum frame 256 bytes and ISO 14443-4 compliant, FWI 7 with CID
// supported.
constexpr uint8_t kApplicationAndProtocol[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x81, 0x71};

}  // namespace

void Iso14443bCard::Deselect() {
  state_ = State::kIdle;
  layer4_.Deactivate();
}

std::optional<std::vector<uint8_t>> Iso14443bCard::Transparent(std::span<const uint8_t> data) {
  const auto answer = Receive(AirBytes(data));
  if (!answer) return std::nullopt;
  return CardAnswer(*answer);
}

std::optional<std::vector<uint8_t>> Iso14443bCard::Receive(std::span<const uint8_t> air) {
  if (air.empty()) return std::nullopt;
  if (air.size() == kRequestSize && air[0] == kAntiFactor) return Request(air);
  if (air.size() == 1 && (air[0] & 0x0F) == kAntiFactor) return SlotMarker(air[0]);
  if (air[0] == kAttrib && air.size() >= kAttribMinSize) return Attrib(air);
  if (air[0] == kHltb && air.size() == kHltbSize) return Halt(air);
  if (state_ == State::kActive) return layer4_.Receive(air);
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> Iso14443bCard::Request(std::span<const uint8_t> air) {
  const uint8_t afi = air[1];
  const uint8_t parameter = air[2];
  const bool wakeUp = (parameter & kWakeUpBit) != 0;
  if (state_ == State::kActive) return std::nullopt;
  if (state_ == State::kHalt && !wakeUp) return std::nullopt;
  if (afi != kAnyAfi && afi != kOwnAfi) return std::nullopt;
  const int slotCode = std::min<int>(parameter & kSlotCodeMask, kMaxSlotCode);
  slot_ = pupi_[3] % (1 << slotCode);
  if (slot_ != 0) {
    state_ = State::kReadyRequested;
    return std::nullopt;
  }
  state_ = State::kReadyDeclared;
  return Atqb();
}

// Slot marker APn: (n - 1) in the high nibble, for slots 2 to 16.
std::optional<std::vector<uint8_t>> Iso14443bCard::SlotMarker(uint8_t marker) {
  if (state_ != State::kReadyRequested || marker >> 4 != slot_) return std::nullopt;
  state_ = State::kReadyDeclared;
  return Atqb();
}

// 1Dh, PUPI, Param 1-4 (the CID in the low nibble of Param 4), then an
// optional higher-layer field the card does not use.
std::optional<std::vector<uint8_t>> Iso14443bCard::Attrib(std::span<const uint8_t> air) {
  if ((state_ != State::kReadyDeclared && state_ != State::kReadyRequested) || !IsOwnPupi(air.subspan(1, 4))) {
    return std::nullopt;
  }
  const uint8_t cid = air[8] & 0x0F;
  state_ = State::kActive;
  layer4_.Activate(cid);
  return std::vector<uint8_t>{cid};
}

std::optional<std::vector<uint8_t>> Iso14443bCard::Halt(std::span<const uint8_t> air) {
  if (state_ == State::kIdle || state_ == State::kHalt || !IsOwnPupi(air.subspan(1, 4))) return std::nullopt;
  state_ = State::kHalt;
  layer4_.Deactivate();
  return std::vector<uint8_t>{0x00};
}

std::vector<uint8_t> Iso14443bCard::Atqb() const {
  std::vector<uint8_t> atqb{kAtqbStart};
  atqb.insert(atqb.end(), pupi_.begin(), pupi_.end());
  atqb.insert(atqb.end(), std::begin(kApplicationAndProtocol), std::end(kApplicationAndProtocol));
  return atqb;
}

bool Iso14443bCard::IsOwnPupi(std::span<const uint8_t> bytes) const {
  return std::equal(bytes.begin(), bytes.end(), pupi_.begin(), pupi_.end());
}

}  // namespace sim
