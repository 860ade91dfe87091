// A DESFire card (EV0 native command set) behind the reader's transparent
// command "t".
//
// The data of "t" are count (bytes from the PCB on), option byte 0Fh, an
// ISO 14443-4 I-block PCB (02h or 03h) and the information field: the
// DESFire command and its parameters. The answer is count, the PCB with the
// block number of the request, the status and data. Frames of another form
// get no answer (the reader then says "F"). The information field holds at
// most 60 bytes (a command and 59 data bytes); longer ones are answered
// with a length error.
//
// The card checks everything it is sent itself: authentication
// cryptograms, MACs, CRCs and padding of enciphered data, access rights and
// key settings, and answers with DESFire status codes.
#pragma once

#include "cards/card.h"
#include "cards/desfire_picc.h"

namespace sim {

class DesfireCard : public Card {
 public:
  explicit DesfireCard(const DesfireUid& uid) : picc_(uid) {}

  std::string_view Type() const override { return "desfire"; }
  std::vector<uint8_t> Uid() const override { return {picc_.Uid().begin(), picc_.Uid().end()}; }
  void Deselect() override;
  std::optional<std::vector<uint8_t>> Transparent(std::span<const uint8_t> data) override;

  // The card's memory, for the control channel.
  DesfirePicc& Picc() { return picc_; }

 private:
  DesfireAnswer Run(std::span<const uint8_t> information);

  DesfirePicc picc_;
  // The step that takes the next AFh frame of a command in progress.
  DesfireAnswer::Continuation continuation_;
};

}  // namespace sim
