// The readers sharing one line and the bus discipline between them.
//
// Every reader hears the host's bytes only when the host's line speed is
// the reader's rate. In the binary protocol a reader runs the frames
// addressed to its station or to FFh (broadcast). A broadcast runs in every
// reader that hears it, but only the first of them (in the order of the
// --reader options) answers, so that replies do not collide; the station
// scan "g" is the exception: every reader answers it, one after another.
// The ASCII protocol has no addresses: readers sharing a rate all run every
// command and, as with a broadcast, only the first answers.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <vector>

#include "reader/reader_line.h"
#include "reader/simulated_reader.h"

namespace sim {

class LineOutput;

class Bus : public ReaderLine {
 public:
  explicit Bus(LineOutput& output) : output_(output) {}

  void Add(std::unique_ptr<SimulatedReader> reader) { readers_.push_back(std::move(reader)); }
  const std::vector<std::unique_ptr<SimulatedReader>>& Readers() const { return readers_; }
  // The reader answering at `station`; null when there is none.
  SimulatedReader* ReaderAtStation(uint8_t station) const;

  // Bytes from the host, sent at `hostBaudRate`.
  void Hear(std::span<const uint8_t> bytes, int hostBaudRate);

  void Transmit(std::vector<uint8_t> bytes, int baudRate) override;
  bool ClaimAnswer(uint64_t commandKey, bool everyReaderAnswers) override;

 private:
  static constexpr size_t kRememberedClaims = 256;

  LineOutput& output_;
  std::vector<std::unique_ptr<SimulatedReader>> readers_;
  std::set<uint64_t> claimed_;
  uint64_t heard_ = 0;
};

}  // namespace sim
