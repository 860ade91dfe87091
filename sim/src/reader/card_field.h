// The reader's RF field and the card in it: the card commands of the wire
// protocol, answered from the card model.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "cards/card.h"
#include "reader/decoded_command.h"
#include "reader/reply.h"

namespace sim {

class CardField {
 public:
  using Handler = Reply (CardField::*)(const DecodedCommand&);
  // The handler of a card command; null for commands that are not the field's.
  static Handler HandlerOf(Op op);

  void Insert(std::unique_ptr<Card> card);
  // Called when a card enters the field.
  void OnArrival(std::function<void()> listener) { arrival_ = std::move(listener); }
  // The card leaves the field once the reader has run `commands` more card
  // commands (a card taken away in the middle of a cycle).
  void LeaveAfter(int commands) { commandsBeforeLeaving_ = commands; }
  void Remove() { card_.reset(); }
  Card* CardInside() const { return card_.get(); }
  // The card as a card command reaches it: null without a card or with the
  // antenna off.
  Card* Reach() { return Reachable(); }
  // The UID of a card the reader can reach (present, antenna on).
  std::optional<std::vector<uint8_t>> ReachableUid() const;
  // Reader reset: antenna on, the card's sessions end.
  void Reset();

  Reply Select(const DecodedCommand& command);
  Reply AntennaOn(const DecodedCommand& command);
  Reply AntennaOff(const DecodedCommand& command);
  Reply Login(const DecodedCommand& command);
  Reply ReadBlock(const DecodedCommand& command);
  Reply WriteBlock(const DecodedCommand& command);
  Reply LockBlock(const DecodedCommand& command);
  Reply ReadValue(const DecodedCommand& command);
  Reply WriteValue(const DecodedCommand& command);
  Reply IncrementValue(const DecodedCommand& command);
  Reply DecrementValue(const DecodedCommand& command);
  Reply CopyValue(const DecodedCommand& command);
  Reply Multi(const DecodedCommand& command);
  Reply Transparent(const DecodedCommand& command);
  Reply WriteMasterKey(const DecodedCommand& command);
  Reply ReadData(const DecodedCommand& command);
  Reply WriteData(const DecodedCommand& command);

 private:
  Card* Reachable();
  Card* Reachable() const { return antennaOn_ ? card_.get() : nullptr; }
  Reply ChangeValue(const DecodedCommand& command, bool increment);

  std::unique_ptr<Card> card_;
  bool antennaOn_ = true;
  // The key a login with a single CR uses; "wm" replaces it.
  MifareKey storedKey_ = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::function<void()> arrival_;
  std::optional<int> commandsBeforeLeaving_;
};

}  // namespace sim
