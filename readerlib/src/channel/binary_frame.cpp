/*
 * Builds binary command frames and recovers a payload's length from a frame's start and length
 * bytes.
 */
#include "readerlib/binary_frame.h"

std::vector<uint8_t> EncodeBinaryFrame(uint8_t address, std::span<const uint8_t> payload) {
  if (payload.empty() || payload.size() > static_cast<size_t>(kFrameMaxPayload)) return {};
  // 256 bytes give length 0 with the normal start byte; 300 give 44 with the long one, which
  // FramePayloadLength turns back into 300.
  const auto length = static_cast<uint8_t>(payload.size() % 256);
  std::vector<uint8_t> frame;
  frame.reserve(payload.size() + 5);
  frame.push_back(payload.size() > 256 ? kFrameStartLong : kFrameStart);
  frame.push_back(address);
  frame.push_back(length);
  uint8_t check = address ^ length;
  for (uint8_t byte : payload) {
    frame.push_back(byte);
    check ^= byte;
  }
  frame.push_back(check);
  frame.push_back(kFrameEnd);
  return frame;
}

int FramePayloadLength(uint8_t start, uint8_t length) {
  const int base = length == 0 ? 256 : length;
  return start == kFrameStartLong ? base + 256 : base;
}
