/*
 * Chooses the path for each protection and places the MAC behind the data, leaving the
 * cryptography to the protector passed in.
 */
#include "desfire/data_protector.h"

#include "desfire/desfire_cipher.h"

namespace readerlib {

Result<ByteString> ProtectForSending(DataProtector& protector, Protection protection, std::span<const uint8_t> data) {
  if (protection == Protection::kEnciphered) return protector.Encipher(data);
  ByteString sent(data.begin(), data.end());
  if (protection == Protection::kMac) {
    auto mac = protector.Mac(data);
    if (!mac) return mac;
    sent.insert(sent.end(), mac->begin(), mac->end());
  }
  return sent;
}

Result<ByteString> UnprotectReceived(DataProtector& protector, Protection protection, std::span<const uint8_t> received,
                                     size_t plainLength) {
  // Only this path uses `plainLength`; plain and MAC-protected data keep the length received.
  if (protection == Protection::kEnciphered) return protector.Decipher(received, plainLength);
  if (protection == Protection::kPlain) return ByteString(received.begin(), received.end());
  // Twelve received bytes split into 8 of data and 4 of MAC; exactly 4 are a MAC over empty data.
  if (received.size() < kMacSize) return Outcome::Marker(kMarkerCheckFailed);
  const auto data = received.first(received.size() - kMacSize);
  if (auto failure = protector.VerifyMac(data, received.last(kMacSize))) return *failure;
  return ByteString(data.begin(), data.end());
}

}  // namespace readerlib
