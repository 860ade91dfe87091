// Assembles ASCII reply lines from bytes as they come off the line: line
// ends before the first other character are dropped, a line ends at CR LF,
// and a line that reaches 1024 characters is delivered as it stands.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace readerlib {

inline constexpr int kMaxReplyLineLength = 1024;

class AsciiLineReceiver {
 public:
  // Takes one byte; true when it completed a line, which Line() then holds
  // until the next byte.
  bool Push(uint8_t byte);
  std::span<const uint8_t> Line() const { return {buffer_.data(), lineLength_}; }
  // Forgets a partial line.
  void Reset() { length_ = 0; }

 private:
  std::array<uint8_t, kMaxReplyLineLength> buffer_{};
  size_t length_ = 0;
  size_t lineLength_ = 0;
};

}  // namespace readerlib
