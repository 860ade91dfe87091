// The half-duplex block protocol of ISO 14443-4 on the card's side, shared
// by the type A and type B cards once they are activated (after RATS or
// ATTRIB).
//
// I-blocks carry one APDU each (no chaining) and are answered with an
// I-block; the card's block number starts at 1 and toggles with every
// I-block it receives, so its answer carries the block number of the
// request. R(ACK) or R(NAK) with the card's current block number repeats
// its last block; R(NAK) with the other number is answered R(ACK);
// S(DESELECT) is answered S(DESELECT) and ends the protocol; an S(WTX) the
// card did not ask for, a block for another CID and chained blocks get no
// answer, as a real card stays silent on a protocol error.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sim {

class Iso14443Layer4 {
 public:
  // Activation with the CID the reader gave (0: none).
  void Activate(uint8_t cid);
  bool Active() const { return active_; }
  void Deactivate() { active_ = false; }

  // One block over the air; the answer block, or nothing.
  std::optional<std::vector<uint8_t>> Receive(std::span<const uint8_t> block);

 private:
  std::optional<std::vector<uint8_t>> Answer(uint8_t pcb, bool withCid, std::span<const uint8_t> information);

  bool active_ = false;
  uint8_t cid_ = 0;
  uint8_t blockNumber_ = 1;
  std::vector<uint8_t> lastBlock_;
};

// The card's application: SELECT is answered 9000h, an APDU shorter than a
// header 6700h, anything else 6D00h (instruction not supported).
std::vector<uint8_t> AnswerApdu(std::span<const uint8_t> apdu);

}  // namespace sim
