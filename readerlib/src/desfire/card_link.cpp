#include "desfire/card_link.h"

#include <algorithm>

namespace readerlib {

namespace {

constexpr uint8_t kOptionByte = 0x0F;
constexpr uint8_t kPcbIBlock = 0x02;
constexpr size_t kFirstFrameData = 52;
constexpr size_t kNextFrameData = 59;
// Continuation frames stop once the collected data exceed what any output
// can carry, so a card that keeps answering AFh cannot hold the engine.
constexpr size_t kMaxCollectedData = 512;

// Reply of "t": count, PCB, status, data.
constexpr size_t kReplyPcb = 1;
constexpr size_t kReplyStatus = 2;

}  // namespace

ByteString CardReply::Whole() const {
  ByteString whole;
  whole.reserve(1 + data.size());
  whole.push_back(status);
  whole.insert(whole.end(), data.begin(), data.end());
  return whole;
}

Outcome CardOutcome(const CardReply& reply) {
  if (reply.status == kCardStatusOk) return Outcome::Reply(reply.Whole());
  return Outcome::Marked(kMarkerCardStatus, reply.Whole());
}

Result<CardReply> CardLink::Transceive(std::span<const uint8_t> command) {
  ByteString frame{static_cast<uint8_t>(command.size() + 1), kOptionByte,
                   static_cast<uint8_t>(kPcbIBlock | blockNumber_)};
  frame.insert(frame.end(), command.begin(), command.end());
  const auto reply = link_.Exchange(kCardCommand, frame);
  // A reply too short for a PCB and a status is the reader's own answer
  // (no card, card silent), not a card frame.
  if (!reply || !reply->bytes || reply->bytes->size() <= kReplyStatus) return Outcome::Marker(kMarkerNoReply);
  const ByteString& bytes = *reply->bytes;
  blockNumber_ = static_cast<uint8_t>(~bytes[kReplyPcb] & 0x01);
  return CardReply{bytes[kReplyStatus], ByteString(bytes.begin() + kReplyStatus + 1, bytes.end())};
}

Result<CardReply> CardLink::TransceiveContinued(std::span<const uint8_t> command) {
  auto collected = Transceive(command);
  static constexpr uint8_t kContinue[] = {kCardStatusMoreFrames};
  while (collected && collected->status == kCardStatusMoreFrames) {
    auto next = Transceive(kContinue);
    if (!next) return next;
    collected->status = next->status;
    collected->data.insert(collected->data.end(), next->data.begin(), next->data.end());
    if (collected->data.size() > kMaxCollectedData) return Outcome::Marker(kMarkerOutOfRange);
  }
  return collected;
}

Result<CardReply> CardLink::SendChained(std::span<const uint8_t> header, std::span<const uint8_t> payload) {
  size_t sent = std::min(payload.size(), kFirstFrameData);
  ByteString first(header.begin(), header.end());
  first.insert(first.end(), payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(sent));
  auto reply = Transceive(first);
  while (sent < payload.size() && reply && reply->status == kCardStatusMoreFrames) {
    const size_t chunk = std::min(payload.size() - sent, kNextFrameData);
    ByteString next{kCardStatusMoreFrames};
    next.insert(next.end(), payload.begin() + static_cast<std::ptrdiff_t>(sent),
                payload.begin() + static_cast<std::ptrdiff_t>(sent + chunk));
    reply = Transceive(next);
    sent += chunk;
  }
  return reply;
}

}  // namespace readerlib
