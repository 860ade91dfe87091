/*
 * Splits command bytes into header, data and Le flag, and joins a response to its status word,
 * high byte first.
 */
#include "sam/sam_apdu.h"

namespace sim {

namespace {

constexpr size_t kHeaderSize = 4;
constexpr uint8_t kChannelBits = 0x03;
constexpr uint8_t kSamClass = 0x80;

}  // namespace

std::optional<SamApdu> SamApdu::Parse(std::span<const uint8_t> bytes) {
  if (bytes.size() < kHeaderSize) return std::nullopt;
  SamApdu apdu{bytes[0], bytes[1], bytes[2], bytes[3], {}, false};
  const auto body = bytes.subspan(kHeaderSize);
  if (body.empty()) return apdu;
  if (body.size() == 1) {
    apdu.le = true;
    return apdu;
  }
  const size_t lc = body[0];
  // Lc 2 allows a body of 3 bytes, or 4 with Le: 02 AA BB 00.
  if (lc == 0 || (body.size() != 1 + lc && body.size() != 2 + lc)) return std::nullopt;
  apdu.data.assign(body.begin() + 1, body.begin() + 1 + static_cast<std::ptrdiff_t>(lc));
  apdu.le = body.size() == 2 + lc;
  return apdu;
}

Bytes SamResponse::Encoded() const {
  Bytes encoded = data;
  encoded.push_back(static_cast<uint8_t>(status >> 8));
  encoded.push_back(static_cast<uint8_t>(status & 0xFF));
  return encoded;
}

// Masking the two low bits maps 80h-83h to 80h, so 82h gives channel 2. Empty input also gives 0.
size_t LogicalChannelOf(std::span<const uint8_t> apdu) {
  if (apdu.empty() || (apdu[0] & ~kChannelBits) != kSamClass) return 0;
  return apdu[0] & kChannelBits;
}

}  // namespace sim
