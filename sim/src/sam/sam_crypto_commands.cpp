#include "sam/sam_crypto_commands.h"

#include <algorithm>

#include "crypto/desfire_crc.h"
#include "crypto/session_keys.h"
#include "little_endian.h"
#include "sam/sam_status.h"

namespace sim {

namespace {

constexpr size_t kReadLengthSize = 3;
constexpr size_t kKeyReferencesSize = 4;
constexpr size_t kDiversificationSize = 8;
constexpr uint8_t kMethodOtherKey = 0x01;
constexpr uint8_t kMethodDiversifyOld = 0x02;
constexpr uint8_t kMethodDiversifyNew = 0x04;
constexpr size_t kChangeKeyCryptogramSize = 24;

// Data cipher commands need a card session, and Disable Crypto not to have
// switched them off.
uint16_t DataCipherRefusal(const SamState& sam, const SamChannel& channel) {
  if (!channel.picc || sam.CryptoDisabled()) return kSwConditionsOfUse;
  return kSwOk;
}

// New key, CRC; for another key than the card session's: new XOR old key,
// its CRC, the CRC of the new key. Zero padding to 24 bytes.
Bytes ChangeKeyPlain(const DesfireKey& newKey, const DesfireKey& oldKey, bool otherKey) {
  Bytes plain(newKey.begin(), newKey.end());
  if (otherKey) {
    std::transform(newKey.begin(), newKey.end(), oldKey.begin(), plain.begin(),
                   [](uint8_t a, uint8_t b) { return a ^ b; });
    const Bytes xored = plain;
    AppendCrc(plain, xored);
  }
  AppendCrc(plain, newKey);
  plain.resize(kChangeKeyCryptogramSize, 0);
  return plain;
}

}  // namespace

SamResponse LoadInitVector(SamState&, SamChannel& channel, const SamApdu& apdu) {
  if (apdu.data.size() != kCipherBlockSize) return SamResponse::Status(kSwWrongLength);
  channel.iv = ToBlock(apdu.data);
  return SamResponse::Status(kSwOk);
}

// Data + MAC(4).
SamResponse VerifyMac(SamState&, SamChannel& channel, const SamApdu& apdu) {
  if (!channel.picc) return SamResponse::Status(kSwConditionsOfUse);
  if (apdu.data.size() <= kMacSize) return SamResponse::Status(kSwWrongLength);
  const std::span<const uint8_t> data(apdu.data.begin(), apdu.data.end() - kMacSize);
  const MacBytes mac = channel.picc->cipher.Mac(data, channel.TakeIv());
  if (!std::equal(mac.begin(), mac.end(), data.end())) return SamResponse::Status(kSwIntegrity);
  return SamResponse::Status(kSwOk);
}

SamResponse GenerateMac(SamState&, SamChannel& channel, const SamApdu& apdu) {
  if (!channel.picc) return SamResponse::Status(kSwConditionsOfUse);
  const MacBytes mac = channel.picc->cipher.Mac(apdu.data, channel.TakeIv());
  return {Bytes(mac.begin(), mac.end()), kSwOk};
}

// ReadLength(3, 0: not known) + the card's cryptogram: the plain data,
// with CRC and padding checked.
SamResponse DecipherData(SamState& sam, SamChannel& channel, const SamApdu& apdu) {
  if (const uint16_t refusal = DataCipherRefusal(sam, channel); refusal != kSwOk) return SamResponse::Status(refusal);
  const auto cryptogram = std::span(apdu.data).subspan(std::min(apdu.data.size(), kReadLengthSize));
  if (apdu.data.size() < kReadLengthSize || cryptogram.empty() || cryptogram.size() % kCipherBlockSize != 0) {
    return SamResponse::Status(kSwWrongLength);
  }
  Bytes plain = channel.picc->cipher.DecryptCbc(cryptogram, channel.TakeIv());
  const size_t readLength = ThreeBytes(apdu.data);
  const auto length = readLength != 0 ? std::optional<size_t>(readLength) : LengthBeforeCrc(plain);
  if (!length || !CrcAndPaddingFollow(plain, *length)) return SamResponse::Status(kSwIntegrity);
  plain.resize(*length);
  return {plain, kSwOk};
}

// The data with CRC and padding in send mode, ready for the card.
SamResponse EncipherData(SamState& sam, SamChannel& channel, const SamApdu& apdu) {
  if (const uint16_t refusal = DataCipherRefusal(sam, channel); refusal != kSwOk) return SamResponse::Status(refusal);
  return {channel.picc->cipher.DecipherSendMode(WithCrcAndPadding(apdu.data), channel.TakeIv()), kSwOk};
}

// P1 KeyCompMeth: bit 0 the card key to change is not the session's (XOR
// form), bit 1 diversify the old key, bit 2 the new key with the 8 bytes
// that follow. Data: old entry, old version, new entry, new version
// [+ 88h UID(7)]. Answers the 24-byte cryptogram for Change Key.
SamResponse ChangeKeyPicc(SamState& sam, SamChannel& channel, const SamApdu& apdu) {
  if (!channel.picc) return SamResponse::Status(kSwConditionsOfUse);
  const uint8_t method = apdu.p1;
  const bool diversifies = (method & (kMethodDiversifyOld | kMethodDiversifyNew)) != 0;
  if (apdu.data.size() != kKeyReferencesSize + (diversifies ? kDiversificationSize : 0)) {
    return SamResponse::Status(kSwWrongLength);
  }
  const SamKeyChoice oldKey = sam.ChooseKey(apdu.data[0], apdu.data[1], kSetPiccKey);
  if (oldKey.status != kSwOk) return SamResponse::Status(oldKey.status);
  const SamKeyChoice newKey = sam.ChooseKey(apdu.data[2], apdu.data[3], kSetPiccKey);
  if (newKey.status != kSwOk) return SamResponse::Status(newKey.status);
  const auto diversification = std::span(apdu.data).subspan(kKeyReferencesSize);
  const auto prepared = [&](const DesfireKey& key, uint8_t bit) {
    return (method & bit) != 0 ? DiversifiedKey(key, diversification) : key;
  };
  const Bytes plain = ChangeKeyPlain(prepared(newKey.key, kMethodDiversifyNew), prepared(oldKey.key, kMethodDiversifyOld),
                                     (method & kMethodOtherKey) != 0);
  return {channel.picc->cipher.DecipherSendMode(plain), kSwOk};
}

}  // namespace sim
