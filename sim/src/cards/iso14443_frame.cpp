/*
 * Strips the two-byte header from the reader's data and puts a length byte before the card's
 * answer; data shorter than the header give no bytes and option 0.
 */
#include "cards/iso14443_frame.h"

namespace sim {

namespace {

constexpr size_t kHeaderSize = 2;

}  // namespace

std::span<const uint8_t> AirBytes(std::span<const uint8_t> data) {
  if (data.size() < kHeaderSize) return {};
  return data.subspan(kHeaderSize);
}

uint8_t OptionByte(std::span<const uint8_t> data) { return data.size() < kHeaderSize ? 0 : data[1]; }

std::vector<uint8_t> CardAnswer(std::span<const uint8_t> bytes) {
  std::vector<uint8_t> answer{static_cast<uint8_t>(bytes.size())};
  answer.insert(answer.end(), bytes.begin(), bytes.end());
  return answer;
}

}  // namespace sim
