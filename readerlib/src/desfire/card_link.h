// Card frames through the reader's transparent command "t": count, option
// byte 0Fh, PCB with the ISO 14443-4 block number, DESFire command and
// parameters. Keeps the block number in step with the card, follows
// continuation frames of long answers and chains long writes.
#pragma once

#include <span>

#include "desfire/outcome.h"
#include "desfire/reader_link.h"

namespace readerlib {

inline constexpr uint8_t kCardStatusOk = 0x00;
inline constexpr uint8_t kCardStatusMoreFrames = 0xAF;  // also the continuation command

// A card answer without count and PCB.
struct CardReply {
  uint8_t status = kCardStatusOk;
  ByteString data;

  ByteString Whole() const;  // status followed by data
};

// The caller's output for a card answer: the answer itself on success, else
// "D" followed by it.
Outcome CardOutcome(const CardReply& reply);

class CardLink {
 public:
  CardLink(ReaderLink& link, uint8_t& blockNumber) : link_(link), blockNumber_(blockNumber) {}

  // One frame with a DESFire command byte and its parameters. "T" when the
  // reader brings no card answer.
  Result<CardReply> Transceive(std::span<const uint8_t> command);
  // As Transceive, then continuation frames while the card answers AFh; the
  // result is the last status with the data of all frames.
  Result<CardReply> TransceiveContinued(std::span<const uint8_t> command);
  // Sends the command header with up to 52 payload bytes, the rest in
  // continuation frames of up to 59 bytes, each after the card answered AFh.
  Result<CardReply> SendChained(std::span<const uint8_t> header, std::span<const uint8_t> payload);

 private:
  ReaderLink& link_;
  uint8_t& blockNumber_;
};

}  // namespace readerlib
