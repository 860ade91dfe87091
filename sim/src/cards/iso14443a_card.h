// An ISO 14443 type A card with ISO 14443-4 (a "smart card" of type A)
// behind the reader's transparent command "t".
//
// It answers the low-level commands of ISO 14443-3 as a real card does:
// REQA (from IDLE) and WUPA (from IDLE or HALT) with the ATQA; the
// anticollision of each cascade level with the UID bytes still unknown to
// the reader (the cascade tag 88h and the BCC included); the select of a
// level with the SAK (04h while a level follows, 20h at the last: ISO
// 14443-4 compliant); RATS with the ATS, PPS with its start byte, HLTA
// with silence and the HALT state. After RATS the ISO 14443-4 block
// protocol runs. A command the card's state does not expect gets no answer
// and sends it back to IDLE (or HALT, when it was woken from there).
#pragma once

#include <cstdint>
#include <vector>

#include "cards/card.h"
#include "cards/iso14443_4_layer.h"

namespace sim {

class Iso14443aCard : public Card {
 public:
  // A UID of 4, 7 or 10 bytes (one, two or three cascade levels).
  explicit Iso14443aCard(std::vector<uint8_t> uid);

  std::string_view Type() const override { return "iso14443a"; }
  std::vector<uint8_t> Uid() const override { return uid_; }
  void Deselect() override;
  std::optional<std::vector<uint8_t>> Transparent(std::span<const uint8_t> data) override;

 private:
  enum class State { kIdle, kReady, kActive, kProtocol, kHalt };

  std::optional<std::vector<uint8_t>> Receive(std::span<const uint8_t> air);
  std::optional<std::vector<uint8_t>> ReceiveBlock(std::span<const uint8_t> air);
  std::optional<std::vector<uint8_t>> Request(uint8_t command);
  std::optional<std::vector<uint8_t>> Anticollision(std::span<const uint8_t> air);
  std::optional<std::vector<uint8_t>> Rats(uint8_t parameter);
  std::optional<std::vector<uint8_t>> Pps(std::span<const uint8_t> air);
  // The bytes of the current cascade level: cascade tag or UID bytes, BCC.
  std::vector<uint8_t> LevelBytes() const;
  int Levels() const { return uid_.size() == 4 ? 1 : uid_.size() == 7 ? 2 : 3; }
  std::nullopt_t Silence();

  std::vector<uint8_t> uid_;
  State state_ = State::kIdle;
  bool wokenFromHalt_ = false;
  int level_ = 0;
  bool ppsAllowed_ = false;
  Iso14443Layer4 layer4_;
};

}  // namespace sim
