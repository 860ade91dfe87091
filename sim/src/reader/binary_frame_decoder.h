// Finds the host's command frames in the binary protocol's byte stream.
//
// A frame is start byte (02h/82h), station, length, payload, XOR check byte,
// end byte 03h. Bytes before a start byte are skipped; a frame whose check
// byte or end byte is wrong is ignored and the search resumes after its
// start byte; a frame still incomplete when the line goes quiet (truncated)
// is dropped through DropPartial.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "families/family_profile.h"
#include "reader/decoded_command.h"

namespace sim {

class BinaryFrameDecoder {
 public:
  struct Frame {
    uint8_t station = 0;
    std::vector<uint8_t> payload;
    uint64_t key = 0;  // line position of the end byte
  };

  std::vector<Frame> Feed(std::span<const uint8_t> bytes, uint64_t firstIndex);
  void DropPartial() { buffer_.clear(); }
  bool HasPending() const { return !buffer_.empty(); }

  // The command a payload carries: the longest wire command it starts with,
  // the rest as data.
  static DecodedCommand SplitPayload(std::span<const WireCommand> commands, const Frame& frame);

 private:
  void Drop(size_t count);

  std::vector<uint8_t> buffer_;
  uint64_t bufferStart_ = 0;
};

}  // namespace sim
