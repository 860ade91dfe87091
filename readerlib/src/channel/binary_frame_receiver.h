// Assembles binary reply frames from bytes as they come off the line. It
// knows nothing of ports or waiting: the channel reads and feeds it, and a
// test can feed it a captured stream split anywhere.
#pragma once

#include "readerlib/binary_frame.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace readerlib {

enum class FrameState { kStart, kAddress, kLength, kStatus, kData, kCheck, kEnd };

enum class FeedOutcome {
  kNeedMore,   // every byte was taken; the frame is not complete yet
  kComplete,   // a whole frame with a good check and end byte: Data() holds it
  kNotAStart,  // a byte that cannot start a frame was dropped
  kDiscarded,  // foreign address, wrong check or wrong end: the frame was dropped
};

struct FeedResult {
  FeedOutcome outcome;
  size_t consumed;  // bytes taken, up to and including the one that decided
};

class BinaryFrameReceiver {
 public:
  // With the status byte a reply carries one byte in front of its data.
  void SetStatusByte(bool present) { statusByte_ = present; }
  // Forgets a half-assembled frame.
  void Reset();

  FrameState State() const { return state_; }
  // The most bytes the current state takes: the data bytes still due in the
  // data state, else one.
  int Wanted() const;

  // Takes bytes until the frame completes, is dropped or the bytes run out.
  // A start byte where the address is due starts the frame again: the byte
  // before it was stray.
  FeedResult Feed(std::span<const uint8_t> bytes);

  // The data and status byte of the frame that completed last.
  std::span<const uint8_t> Data() const { return {data_.data(), dataLength_}; }
  std::optional<uint8_t> Status() const { return status_; }

 private:
  FeedOutcome Take(uint8_t byte);

  bool statusByte_ = false;
  FrameState state_ = FrameState::kStart;
  uint8_t startByte_ = kFrameStart;
  uint32_t remaining_ = 0;
  uint8_t check_ = 0;
  std::array<uint8_t, kFrameMaxPayload> data_{};
  size_t dataLength_ = 0;
  std::optional<uint8_t> status_;
};

}  // namespace readerlib
