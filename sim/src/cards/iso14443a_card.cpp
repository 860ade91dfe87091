#include "cards/iso14443a_card.h"

#include <algorithm>

#include "cards/iso14443_frame.h"

namespace sim {

namespace {

constexpr uint8_t kReqa = 0x26;
constexpr uint8_t kWupa = 0x52;
constexpr uint8_t kHalt = 0x50;
constexpr uint8_t kRats = 0xE0;
constexpr uint8_t kPpsStart = 0xD0;
constexpr uint8_t kPpsMask = 0xF0;
constexpr uint8_t kCascadeTag = 0x88;
constexpr uint8_t kSelectLevel[] = {0x93, 0x95, 0x97};
// Number of valid bytes (high nibble) of a complete select.
constexpr uint8_t kSelectNvb = 0x70;
constexpr size_t kLevelSize = 5;  // four bytes and the BCC
constexpr size_t kCommandBytes = 2;  // SEL and NVB

constexpr uint8_t kSakMoreLevels = 0x04;
constexpr uint8_t kSakIso14443_4 = 0x20;
// ATS: length, T0 (FSCI 8, TA TB TC follow), TA (same rate both ways),
// TB (FWI 7, SFGI 0), TC (CID supported).
constexpr uint8_t kAts[] = {0x05, 0x78, 0x80, 0x70, 0x02};

// ATQA: UID size in bits 7-6 (single, double, triple), bit frame
// anticollision in bit 0; low byte first.
std::vector<uint8_t> Atqa(int levels) { return {static_cast<uint8_t>(0x04 | (levels - 1) << 6), 0x00}; }

uint8_t Bcc(std::span<const uint8_t> bytes) {
  uint8_t bcc = 0;
  for (uint8_t byte : bytes) bcc ^= byte;
  return bcc;
}

// HLTA (50h 00h) in the two forms the reader families send it: count 02h,
// option 0Fh; or the longer header that carries the CRC's initial value
// 6363h in front of the command.
constexpr uint8_t kHaltShort[] = {0x02, 0x0F, kHalt, 0x00};
constexpr uint8_t kHaltLong[] = {0x00, 0x02, 0x00, 0x0F, 0x00, 0x63, 0x63, kHalt, 0x00};

bool IsHalt(std::span<const uint8_t> data) {
  return std::ranges::equal(data, kHaltShort) || std::ranges::equal(data, kHaltLong);
}

}  // namespace

Iso14443aCard::Iso14443aCard(std::vector<uint8_t> uid) : uid_(std::move(uid)) {}

void Iso14443aCard::Deselect() {
  state_ = State::kIdle;
  layer4_.Deactivate();
}

std::nullopt_t Iso14443aCard::Silence() {
  state_ = wokenFromHalt_ ? State::kHalt : State::kIdle;
  layer4_.Deactivate();
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> Iso14443aCard::Transparent(std::span<const uint8_t> data) {
  if (IsHalt(data)) {
    if (state_ == State::kActive) state_ = State::kHalt;
    return std::nullopt;
  }
  const auto answer = Receive(AirBytes(data));
  if (!answer) return std::nullopt;
  return CardAnswer(*answer);
}

std::optional<std::vector<uint8_t>> Iso14443aCard::Receive(std::span<const uint8_t> air) {
  if (air.empty()) return std::nullopt;
  if (air.size() == 1 && (air[0] == kReqa || air[0] == kWupa)) return Request(air[0]);
  switch (state_) {
    case State::kReady:
      return Anticollision(air);
    case State::kActive:
      if (air.size() == 2 && air[0] == kRats) return Rats(air[1]);
      return Silence();
    case State::kProtocol:
      if (ppsAllowed_ && (air[0] & kPpsMask) == kPpsStart) return Pps(air);
      return ReceiveBlock(air);
    default:
      return std::nullopt;
  }
}

// S(DESELECT) ends the protocol in the HALT state.
std::optional<std::vector<uint8_t>> Iso14443aCard::ReceiveBlock(std::span<const uint8_t> air) {
  ppsAllowed_ = false;
  auto answer = layer4_.Receive(air);
  if (!layer4_.Active()) state_ = State::kHalt;
  return answer;
}

std::optional<std::vector<uint8_t>> Iso14443aCard::Request(uint8_t command) {
  const bool woken = command == kWupa && state_ == State::kHalt;
  // A halted card hears only WUPA; in the layer-4 protocol it hears no
  // request at all.
  if (state_ == State::kHalt && !woken) return std::nullopt;
  if (state_ == State::kProtocol) return std::nullopt;
  if (state_ != State::kIdle && !woken) return Silence();
  wokenFromHalt_ = woken;
  state_ = State::kReady;
  level_ = 0;
  return Atqa(Levels());
}

std::vector<uint8_t> Iso14443aCard::LevelBytes() const {
  std::vector<uint8_t> bytes;
  const bool last = level_ == Levels() - 1;
  const auto from = uid_.begin() + 3 * level_;
  if (last) {
    bytes.assign(from, from + 4);
  } else {
    bytes.push_back(kCascadeTag);
    bytes.insert(bytes.end(), from, from + 3);
  }
  bytes.push_back(Bcc(bytes));
  return bytes;
}

// SEL, NVB, then the bytes the reader knows. NVB 70h with all five bytes
// selects the level; a shorter NVB asks for the rest of the level's bytes
// (whole bytes only; the one card here never collides).
std::optional<std::vector<uint8_t>> Iso14443aCard::Anticollision(std::span<const uint8_t> air) {
  if (air.size() < kCommandBytes || air[0] != kSelectLevel[level_]) return Silence();
  const uint8_t nvb = air[1];
  const std::vector<uint8_t> level = LevelBytes();
  const std::span<const uint8_t> known = air.subspan(kCommandBytes);
  if (nvb == kSelectNvb) {
    if (known.size() != kLevelSize || !std::equal(known.begin(), known.end(), level.begin())) return Silence();
    if (level_ + 1 < Levels()) {
      ++level_;
      return std::vector<uint8_t>{kSakMoreLevels};
    }
    state_ = State::kActive;
    return std::vector<uint8_t>{kSakIso14443_4};
  }
  const size_t knownBytes = (nvb >> 4) - kCommandBytes;
  if ((nvb & 0x0F) != 0 || knownBytes != known.size() || knownBytes >= kLevelSize ||
      !std::equal(known.begin(), known.end(), level.begin())) {
    return Silence();
  }
  return std::vector<uint8_t>(level.begin() + static_cast<long>(knownBytes), level.end());
}

// The parameter's low nibble is the CID the card takes from now on.
std::optional<std::vector<uint8_t>> Iso14443aCard::Rats(uint8_t parameter) {
  state_ = State::kProtocol;
  ppsAllowed_ = true;
  layer4_.Activate(parameter & 0x0F);
  return std::vector<uint8_t>(std::begin(kAts), std::end(kAts));
}

// PPSS (D0h | CID), PPS0, optionally PPS1: answered with PPSS, once, as the
// first block after the ATS.
std::optional<std::vector<uint8_t>> Iso14443aCard::Pps(std::span<const uint8_t> air) {
  ppsAllowed_ = false;
  if (air.size() < 2 || air.size() > 3) return std::nullopt;
  return std::vector<uint8_t>{air[0]};
}

}  // namespace sim
