/*
 * Cuts a byte stream into checked command frames and turns a frame's payload into a command. Bytes
 * collect in buffer_ across calls to Feed, so a frame may arrive in pieces. bufferStart_ is the
 * stream position of buffer_[0]; Drop moves both together, and frame keys are computed from it.
 */
#include "reader/binary_frame_decoder.h"

#include <string_view>

#include "readerlib/binary_frame.h"
#include "reader/command_match.h"

namespace sim {

namespace {

constexpr size_t kHeaderSize = 3;   // start, station, length
constexpr size_t kTrailerSize = 2;  // check, end

bool IsStartByte(uint8_t byte) { return byte == kFrameStart || byte == kFrameStartLong; }

}  // namespace

std::vector<BinaryFrameDecoder::Frame> BinaryFrameDecoder::Feed(std::span<const uint8_t> bytes,
                                                                uint64_t firstIndex) {
  // Only an empty buffer takes its position from firstIndex; otherwise the new bytes are counted
  // as following directly on those held.
  if (buffer_.empty()) bufferStart_ = firstIndex;
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  std::vector<Frame> frames;
  while (!buffer_.empty()) {
    if (!IsStartByte(buffer_[0])) {
      Drop(1);
      continue;
    }
    if (buffer_.size() < kHeaderSize) break;
    const size_t payloadSize = static_cast<size_t>(FramePayloadLength(buffer_[0], buffer_[2]));
    const size_t total = kHeaderSize + payloadSize + kTrailerSize;
    // A payload of 2 bytes makes a total of 3 + 2 + 2 = 7; with 6 held, the start byte stays for
    // the next call.
    if (buffer_.size() < total) break;
    uint8_t check = buffer_[1] ^ buffer_[2];
    for (size_t i = 0; i < payloadSize; ++i) check ^= buffer_[kHeaderSize + i];
    if (check != buffer_[total - 2] || buffer_[total - 1] != kFrameEnd) {
      Drop(1);
      continue;
    }
    Frame frame;
    frame.station = buffer_[1];
    frame.payload.assign(buffer_.begin() + kHeaderSize, buffer_.begin() + kHeaderSize + payloadSize);
    // With bufferStart_ at 100 and a total of 7 the key is 106. It must be computed before Drop
    // moves bufferStart_.
    frame.key = bufferStart_ + total - 1;
    frames.push_back(std::move(frame));
    Drop(total);
  }
  return frames;
}

void BinaryFrameDecoder::Drop(size_t count) {
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(count));
  bufferStart_ += count;
}

DecodedCommand BinaryFrameDecoder::SplitPayload(std::span<const WireCommand> commands, const Frame& frame) {
  const std::string_view text(reinterpret_cast<const char*>(frame.payload.data()), frame.payload.size());
  DecodedCommand command;
  command.key = frame.key;
  command.command = MatchCommand(commands, text).longest;
  command.raw.assign(text);
  if (!command.command) return command;
  command.data.assign(frame.payload.begin() + static_cast<ptrdiff_t>(command.command->text.size()),
                      frame.payload.end());
  CheckGrammar(command);
  return command;
}

}  // namespace sim
