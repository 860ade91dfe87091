// Splits the ASCII protocol's byte stream into commands.
//
// ASCII commands have no terminator. A command ends when its data are
// complete by its grammar (op_grammar.h): a fixed number of hexadecimal
// pairs, or a carriage return for the commands that end with one. Commands
// whose data vary in length ("t", "l" with a 6-byte key, "m", "%") end at
// the first idle gap after their last byte, which the owner reports through
// FlushAtIdle; hosts write a whole command in one write, so a gap never
// falls inside one. Line ends between commands are ignored. An unknown
// command is reported once and the rest of its burst, up to the idle gap,
// is discarded: the reader cannot know where its data end. Its answer ends
// the burst early: what a host sends after reading the "?" is a new command.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "families/family_profile.h"
#include "reader/decoded_command.h"

namespace sim {

class AsciiCommandDecoder {
 public:
  explicit AsciiCommandDecoder(std::span<const WireCommand> commands);

  // Bytes heard; `firstIndex` is the line position of the first one.
  std::vector<DecodedCommand> Feed(std::span<const uint8_t> bytes, uint64_t firstIndex);
  // The line went quiet: completes or rejects what is pending.
  std::vector<DecodedCommand> FlushAtIdle();
  bool HasPending() const { return !pending_.empty() || discarding_; }
  // The reader answered what was decoded so far.
  void Answered() { discarding_ = false; }

 private:
  struct DataScan {
    bool complete = false;
    size_t end = 0;
    std::vector<uint8_t> data;
    bool malformed = false;
  };

  std::vector<DecodedCommand> Parse(bool atIdle);
  DataScan ScanData(size_t start, Op op, bool atIdle) const;
  uint64_t KeyOfPendingPosition(size_t position) const { return pendingStart_ + position; }

  std::span<const WireCommand> commands_;
  std::string pending_;
  uint64_t pendingStart_ = 0;
  bool discarding_ = false;
};

}  // namespace sim
