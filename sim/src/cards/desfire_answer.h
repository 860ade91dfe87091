// One answer of the simulated DESFire card: status and data, and for
// commands that span several frames the step that takes the next AFh frame.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "cards/desfire_status.h"
#include "crypto/des_cipher.h"

namespace sim {

struct DesfireAnswer {
  using Continuation = std::function<DesfireAnswer(std::span<const uint8_t> parameters)>;

  DesfireStatus status = DesfireStatus::kOk;
  Bytes data;
  // Set with status AFh: runs on the next frame when that is AFh.
  Continuation next;

  static DesfireAnswer Ok(Bytes data = {}) { return {DesfireStatus::kOk, std::move(data), {}}; }
  static DesfireAnswer Status(DesfireStatus status) { return {status, {}, {}}; }
  static DesfireAnswer More(Bytes data, Continuation next) {
    return {DesfireStatus::kAdditionalFrame, std::move(data), std::move(next)};
  }
  // Data the card sends in several frames: AFh after each but the last;
  // each AFh frame from the host (without parameters) fetches the next.
  static DesfireAnswer InFrames(std::vector<Bytes> frames);
  // The data split into frames of at most `frameSize` bytes.
  static DesfireAnswer InFramesOf(std::span<const uint8_t> data, size_t frameSize);
  // Data the host sends in several frames: `expected` bytes in all, the
  // first of them in the command's frame (`received`), the rest in AFh
  // frames, each answered AFh until the data are complete; then `finish`
  // answers. More bytes than expected give kLengthError.
  static DesfireAnswer Collecting(size_t expected, Bytes received, Continuation finish);
};

}  // namespace sim
