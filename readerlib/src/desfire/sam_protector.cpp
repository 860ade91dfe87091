/*
 * Hands the cryptography on card data to the SAM, one command per operation, so no key is handled
 * here. Every operation goes through TransmitExpecting, and a failure there reaches the caller
 * unchanged.
 */
#include "desfire/sam_protector.h"

#include "desfire/desfire_cipher.h"

namespace readerlib {

// The SAM appends CRC and padding itself and checks them when deciphering,
// which is why Decipher Data is told the expected length.
Result<ByteString> SamProtector::Encipher(std::span<const uint8_t> plain) {
  return sam_.TransmitExpecting({kSamInsEncipherData, 0x00, 0x00, ByteString(plain.begin(), plain.end()), false});
}

Result<ByteString> SamProtector::Mac(std::span<const uint8_t> data) {
  auto mac = sam_.TransmitExpecting({kSamInsGenerateMac, 0x00, 0x00, ByteString(data.begin(), data.end()), false});
  if (!mac) return mac;
  // A longer answer is cut to the leading kMacSize bytes, whereas a shorter one is a SAM failure,
  // since resize would pad it with zeros.
  if (mac->size() < kMacSize) return Outcome::Marker(kMarkerSamFailed);
  mac->resize(kMacSize);
  return mac;
}

Failure SamProtector::VerifyMac(std::span<const uint8_t> data, std::span<const uint8_t> mac) {
  ByteString message(data.begin(), data.end());
  message.insert(message.end(), mac.begin(), mac.end());
  auto verified = sam_.TransmitExpecting({kSamInsVerifyMac, 0x00, 0x00, std::move(message), false});
  if (!verified) return verified.failure();
  return std::nullopt;
}

Result<ByteString> SamProtector::Decipher(std::span<const uint8_t> cipher, size_t plainLength) {
  // The length goes first in three bytes, lowest first: 300 is 0x012C and is sent as 2C 01 00.
  ByteString message{static_cast<uint8_t>(plainLength & 0xFF), static_cast<uint8_t>(plainLength >> 8 & 0xFF),
                     static_cast<uint8_t>(plainLength >> 16 & 0xFF)};
  message.insert(message.end(), cipher.begin(), cipher.end());
  return sam_.TransmitExpecting({kSamInsDecipherData, 0x00, 0x00, std::move(message), true});
}

}  // namespace readerlib
