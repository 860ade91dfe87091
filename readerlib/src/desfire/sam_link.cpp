/*
 * Turns an APDU into a T=1 block, sends it as a SAM frame and splits the unwrapped answer into
 * data and status word. Transmit does the whole trip and TransmitExpecting adds the check of the
 * status word. The block toggle lives in the engine state per logical channel, so it outlasts a
 * single call.
 */
#include "desfire/sam_link.h"

namespace readerlib {

namespace {

constexpr uint8_t kClassByte = 0x80;
constexpr uint8_t kToggleBit = 0x40;
constexpr size_t kStatusWordSize = 2;
// The largest APDU whose SAM frame still fits the one-byte count of the
// binary protocol: count, frame header (4), T=1 header (3), APDU, LRC.
constexpr size_t kMaxApduSize = 255 - 4 - kT1HeaderSize - 1;

// The one-byte Lc cannot be cut short unnoticed, because Transmit refuses encodings above 247
// bytes: 4 header bytes and Lc leave 242 for data, or 241 with Le.
ByteString EncodeApdu(uint8_t cla, const Apdu& apdu) {
  ByteString bytes{cla, apdu.ins, apdu.p1, apdu.p2};
  if (!apdu.data.empty()) {
    bytes.push_back(static_cast<uint8_t>(apdu.data.size()));
    bytes.insert(bytes.end(), apdu.data.begin(), apdu.data.end());
  }
  if (apdu.le) bytes.push_back(0x00);
  return bytes;
}

}  // namespace

ByteString SamResponse::Whole() const {
  ByteString whole = data;
  whole.push_back(static_cast<uint8_t>(statusWord >> 8));
  whole.push_back(static_cast<uint8_t>(statusWord & 0xFF));
  return whole;
}

Outcome SamOutcome(const SamResponse& response, uint16_t expected) {
  if (response.statusWord == expected) return Outcome::Reply(response.Whole());
  return Outcome::Marked(kMarkerSamStatus, {static_cast<uint8_t>(response.statusWord >> 8),
                                            static_cast<uint8_t>(response.statusWord & 0xFF)});
}

std::optional<LinkReply> SamLink::SendFrame(const SamFrameHeader& header, std::span<const uint8_t> block) {
  return link_.Exchange(kSamCommand, SamFrame(header, block));
}

Result<SamResponse> SamLink::Transmit(const Apdu& apdu) {
  const ByteString encoded = EncodeApdu(kClassByte | state_.logicalChannel, apdu);
  if (encoded.size() > kMaxApduSize) return Outcome::Marker(kMarkerOutOfRange);
  SamChannelState& channel = state_.Current();
  const ByteString block = T1Block(channel.blockToggle, encoded);
  // The bit flips before the outcome is known, so an exchange without a reply also advances it,
  // while an APDU refused for its length does not.
  channel.blockToggle ^= kToggleBit;
  const auto reply = SendFrame(ExchangeHeader(state_.speedByte), block);
  if (!reply) return Outcome::Marker(kMarkerNoReply);
  if (!reply->bytes) return Outcome::Marker(kMarkerSamFailed);
  auto information = UnwrapT1Block(*reply->bytes);
  if (!information) return information.failure();
  if (information->size() < kStatusWordSize) return Outcome::Marker(kMarkerSamFailed);
  const ByteString& response = *information;
  const size_t dataLength = response.size() - kStatusWordSize;
  // An answer of 01 02 90 00 gives the data 01 02 and the status word 0x9000; the size check above
  // keeps dataLength from wrapping.
  return SamResponse{ByteString(response.begin(), response.begin() + static_cast<std::ptrdiff_t>(dataLength)),
                     static_cast<uint16_t>(response[dataLength] << 8 | response[dataLength + 1])};
}

Result<ByteString> SamLink::TransmitExpecting(const Apdu& apdu, uint16_t expected) {
  auto response = Transmit(apdu);
  if (!response) return response.failure();
  if (response->statusWord != expected) return SamOutcome(*response, expected);
  return std::move(response->data);
}

}  // namespace readerlib
