// What a simulated reader needs from the line it sits on.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

class ReaderLine {
 public:
  virtual ~ReaderLine() = default;

  // Sends bytes at the reader's rate.
  virtual void Transmit(std::vector<uint8_t> bytes, int baudRate) = 0;
  // Bus discipline: true when this reader should answer the command with
  // this key. Every reader that heard a command runs it, but only the
  // first one answers, unless every reader answers (the station scan).
  virtual bool ClaimAnswer(uint64_t commandKey, bool everyReaderAnswers) = 0;
};

}  // namespace sim
