// An ISO 14443 type B card with ISO 14443-4 behind the reader's
// transparent command "t".
//
// It answers as a real card does: REQB (from IDLE) and WUPB (also from
// HALT) with the ATQB in its time slot (slot 1 answers the request itself,
// a later slot the slot marker of that number; the card picks its slot from
// its PUPI, where a real card draws it at random); ATTRIB with its PUPI
// with the MBLI/CID byte, after which the ISO 14443-4 block protocol runs;
// HLTB with its PUPI with 00h and the HALT state. An AFI other than 00h or
// the card's own, a PUPI of another card and commands the state does not
// expect get no answer.
#pragma once

#include <array>
#include <cstdint>

#include "cards/card.h"
#include "cards/iso14443_4_layer.h"

namespace sim {

using Pupi = std::array<uint8_t, 4>;

class Iso14443bCard : public Card {
 public:
  explicit Iso14443bCard(const Pupi& pupi) : pupi_(pupi) {}

  std::string_view Type() const override { return "iso14443b"; }
  std::vector<uint8_t> Uid() const override { return {pupi_.begin(), pupi_.end()}; }
  void Deselect() override;
  std::optional<std::vector<uint8_t>> Transparent(std::span<const uint8_t> data) override;

 private:
  enum class State { kIdle, kReadyRequested, kReadyDeclared, kActive, kHalt };

  std::optional<std::vector<uint8_t>> Receive(std::span<const uint8_t> air);
  std::optional<std::vector<uint8_t>> Request(std::span<const uint8_t> air);
  std::optional<std::vector<uint8_t>> SlotMarker(uint8_t marker);
  std::optional<std::vector<uint8_t>> Attrib(std::span<const uint8_t> air);
  std::optional<std::vector<uint8_t>> Halt(std::span<const uint8_t> air);
  std::vector<uint8_t> Atqb() const;
  bool IsOwnPupi(std::span<const uint8_t> bytes) const;

  Pupi pupi_;
  State state_ = State::kIdle;
  int slot_ = 0;
  Iso14443Layer4 layer4_;
};

}  // namespace sim
