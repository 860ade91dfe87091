/*
 * Cuts a byte stream into reply lines, keeping a lone CR or LF inside a line as content.
 */
#include "channel/ascii_line_receiver.h"

namespace readerlib {

namespace {

bool IsLineEnd(uint8_t byte) { return byte == '\r' || byte == '\n'; }

}  // namespace

bool AsciiLineReceiver::Push(uint8_t byte) {
  if (length_ == 0 && IsLineEnd(byte)) return false;
  buffer_[length_++] = byte;
  if (length_ >= 2 && buffer_[length_ - 2] == '\r' && buffer_[length_ - 1] == '\n') {
    lineLength_ = length_ - 2;
  } else if (length_ == buffer_.size()) {
    lineLength_ = length_;
  } else {
    return false;
  }
  // Only the fill count restarts, so Line() still shows the finished line.
  length_ = 0;
  return true;
}

}  // namespace readerlib
