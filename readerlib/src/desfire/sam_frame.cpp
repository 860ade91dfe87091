/*
 * Wraps outgoing bytes in T=1 blocks and reader frames, and checks and strips the T=1 layer of
 * replies.
 */
#include "desfire/sam_frame.h"

#include <numeric>

namespace readerlib {

ByteString SamFrame(const SamFrameHeader& header, std::span<const uint8_t> block) {
  ByteString frame{static_cast<uint8_t>(block.size()), header.control, header.parameter, header.speed};
  frame.insert(frame.end(), block.begin(), block.end());
  return frame;
}

uint8_t Lrc(std::span<const uint8_t> bytes) {
  return std::accumulate(bytes.begin(), bytes.end(), uint8_t{0},
                         [](uint8_t lrc, uint8_t byte) { return static_cast<uint8_t>(lrc ^ byte); });
}

ByteString T1Block(uint8_t pcb, std::span<const uint8_t> information) {
  ByteString block{kT1Nad, pcb, static_cast<uint8_t>(information.size())};
  block.insert(block.end(), information.begin(), information.end());
  // The LRC covers all bytes before it, so it is added last: 00 C1 01 FE gives 3E.
  block.push_back(Lrc(block));
  return block;
}

Result<ByteString> UnwrapT1Block(std::span<const uint8_t> block) {
  if (block.empty()) return Outcome::Marker(kMarkerNoReply);
  // Header and LRC take 4 bytes, so a block with an empty information field is refused too. This
  // also keeps the subtraction below from wrapping.
  if (block.size() < kT1MinimumBlock) return Outcome::Marker(kMarkerSamFailed);
  if (Lrc(block) != 0) return Outcome::Marker(kMarkerCheckFailed);
  const size_t informationLength = block.size() - kT1HeaderSize - 1;
  if (block[2] != informationLength) return Outcome::Marker(kMarkerSamFailed);
  return ByteString(block.begin() + kT1HeaderSize, block.end() - 1);
}

}  // namespace readerlib
