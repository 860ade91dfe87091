/*
 * A state machine that takes a reply frame byte by byte and keeps its place between calls, so a
 * frame may arrive in pieces. Feed hands bytes to Take until one of them decides something, and
 * reports how many it used so the caller can go on with the rest. The checksum is the XOR of the
 * address, length, status and data bytes.
 */
#include "channel/binary_frame_receiver.h"

namespace readerlib {

namespace {

bool IsFrameStart(uint8_t byte) {
  return byte == kFrameStart || byte == kFrameStartLong;
}

}  // namespace

void BinaryFrameReceiver::Reset() {
  state_ = FrameState::kStart;
  remaining_ = 0;
  check_ = 0;
  dataLength_ = 0;
  status_.reset();
}

int BinaryFrameReceiver::Wanted() const {
  return state_ == FrameState::kData ? static_cast<int>(remaining_) : 1;
}

FeedResult BinaryFrameReceiver::Feed(std::span<const uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    const FeedOutcome outcome = Take(bytes[i]);
    if (outcome != FeedOutcome::kNeedMore) return {outcome, i + 1};
  }
  return {FeedOutcome::kNeedMore, bytes.size()};
}

FeedOutcome BinaryFrameReceiver::Take(uint8_t byte) {
  switch (state_) {
    case FrameState::kStart:
      if (!IsFrameStart(byte)) return FeedOutcome::kNotAStart;
      Reset();
      startByte_ = byte;
      state_ = FrameState::kAddress;
      return FeedOutcome::kNeedMore;
    case FrameState::kAddress:
      if (IsFrameStart(byte)) {
        startByte_ = byte;
        return FeedOutcome::kNeedMore;
      }
      if (byte != 0x00) {
        Reset();
        return FeedOutcome::kDiscarded;
      }
      check_ = byte;
      state_ = FrameState::kLength;
      return FeedOutcome::kNeedMore;
    case FrameState::kLength:
      remaining_ = static_cast<uint32_t>(FramePayloadLength(startByte_, byte));
      check_ ^= byte;
      // The length includes the status byte: a length of 2 with status leaves one data byte.
      state_ = statusByte_ ? FrameState::kStatus : FrameState::kData;
      return FeedOutcome::kNeedMore;
    case FrameState::kStatus:
      status_ = byte;
      check_ ^= byte;
      --remaining_;
      // A frame with only a status byte skips the data state, where decrementing a remaining count
      // of 0 would wrap around.
      state_ = remaining_ == 0 ? FrameState::kCheck : FrameState::kData;
      return FeedOutcome::kNeedMore;
    case FrameState::kData:
      data_[dataLength_++] = byte;
      check_ ^= byte;
      if (--remaining_ == 0) state_ = FrameState::kCheck;
      return FeedOutcome::kNeedMore;
    case FrameState::kCheck:
      if (byte != check_) {
        Reset();
        return FeedOutcome::kDiscarded;
      }
      state_ = FrameState::kEnd;
      return FeedOutcome::kNeedMore;
    case FrameState::kEnd:
      // A good frame goes back to the start state without Reset, so Data() and Status() stay
      // readable until the next start byte clears them.
      state_ = FrameState::kStart;
      if (byte != kFrameEnd) {
        Reset();
        return FeedOutcome::kDiscarded;
      }
      return FeedOutcome::kComplete;
  }
  return FeedOutcome::kNeedMore;
}

}  // namespace readerlib
