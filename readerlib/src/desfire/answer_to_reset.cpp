#include "readerlib/internal/answer_to_reset.h"

namespace readerlib {

namespace {

constexpr uint8_t kDirectConvention = 0x3B;
constexpr uint8_t kInverseConvention = 0x3F;
constexpr uint8_t kTaPresent = 0x10;
constexpr uint8_t kTbPresent = 0x20;
constexpr uint8_t kTcPresent = 0x40;
constexpr uint8_t kTdPresent = 0x80;
constexpr uint8_t kProtocolT1 = 1;

}  // namespace

bool AnswerToReset::SpecificT1At(uint8_t speed) const {
  return valid && ta2 && (*ta2 & 0x0F) == kProtocolT1 && ta1 == speed;
}

// T0 and every TDi announce the interface bytes of the next group in their
// high nibble; TAi, TBi, TCi, TDi follow in that order.
AnswerToReset ParseAnswerToReset(std::span<const uint8_t> bytes) {
  AnswerToReset atr;
  if (bytes.size() < 2 || (bytes[0] != kDirectConvention && bytes[0] != kInverseConvention)) return atr;
  size_t position = 1;
  uint8_t indicator = bytes[position++];
  for (int group = 1;; ++group) {
    const bool ta = (indicator & kTaPresent) != 0;
    const size_t count = (ta ? 1 : 0) + ((indicator & kTbPresent) != 0 ? 1 : 0) +
                         ((indicator & kTcPresent) != 0 ? 1 : 0) + ((indicator & kTdPresent) != 0 ? 1 : 0);
    if (position + count > bytes.size()) return atr;
    if (ta && group == 1) atr.ta1 = bytes[position];
    if (ta && group == 2) atr.ta2 = bytes[position];
    position += count;
    if ((indicator & kTdPresent) == 0) break;
    indicator = bytes[position - 1];
  }
  atr.valid = true;
  return atr;
}

}  // namespace readerlib
