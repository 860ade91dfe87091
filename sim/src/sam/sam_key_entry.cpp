/*
 * Converts a SAM key entry between its 59-byte form and its fields, merges chosen parts of one
 * entry into another, and finds keys by version. PublicPart builds the bytes that follow the three
 * keys, and ToBytes reuses it, so its field order must match what FromBytes reads. Apply takes a
 * complete entry as its update; the mask alone decides which fields are taken over.
 */
#include "sam/sam_key_entry.h"

#include <algorithm>

namespace sim {

namespace {

constexpr size_t kPublicPartOffset = 3 * kDesfireKeySize;
constexpr size_t kVersionsOffset = 56;

constexpr uint8_t kMaskKeyA = 0x80;
constexpr uint8_t kMaskApplication = 0x10;
constexpr uint8_t kMaskChangeKey = 0x08;
constexpr uint8_t kMaskKuc = 0x04;
constexpr uint8_t kMaskSet = 0x02;
constexpr uint8_t kMaskVersions = 0x01;

}  // namespace

// Does not check the length: the caller must pass at least 59 bytes. Longer input works too, such
// as the 64-byte block of Change Key Entry, whose CRC and padding are not read here.
SamKeyEntry SamKeyEntry::FromBytes(std::span<const uint8_t> bytes) {
  SamKeyEntry entry;
  for (size_t i = 0; i < entry.keys.size(); ++i) entry.keys[i] = ToKey(bytes.subspan(i * kDesfireKeySize));
  const auto rest = bytes.subspan(kPublicPartOffset);
  std::copy_n(rest.begin(), 3, entry.dfAid.begin());
  entry.dfKeyNumber = rest[3];
  entry.changeKeyNumber = rest[4];
  entry.changeKeyVersion = rest[5];
  entry.kucNumber = rest[6];
  entry.set = rest[7];
  std::copy_n(bytes.begin() + kVersionsOffset, 3, entry.versions.begin());
  return entry;
}

std::array<uint8_t, kSamKeyEntrySize> SamKeyEntry::ToBytes() const {
  std::array<uint8_t, kSamKeyEntrySize> bytes{};
  for (size_t i = 0; i < keys.size(); ++i) std::copy(keys[i].begin(), keys[i].end(), bytes.begin() + i * kDesfireKeySize);
  const Bytes rest = PublicPart();
  std::copy(rest.begin(), rest.end(), bytes.begin() + kPublicPartOffset);
  return bytes;
}

void SamKeyEntry::Apply(const SamKeyEntry& update, uint8_t programmingMask) {
  for (size_t i = 0; i < keys.size(); ++i) {
    // Shifting 80h right by i gives 80h, 40h and 20h for keys A, B and C. Mask 40h therefore takes
    // key B with its version, while 01h takes all three versions and leaves the keys as they are.
    if ((programmingMask & (kMaskKeyA >> i)) != 0 || (programmingMask & kMaskVersions) != 0) {
      versions[i] = update.versions[i];
    }
    if ((programmingMask & (kMaskKeyA >> i)) != 0) keys[i] = update.keys[i];
  }
  if ((programmingMask & kMaskApplication) != 0) {
    dfAid = update.dfAid;
    dfKeyNumber = update.dfKeyNumber;
  }
  if ((programmingMask & kMaskChangeKey) != 0) {
    changeKeyNumber = update.changeKeyNumber;
    changeKeyVersion = update.changeKeyVersion;
  }
  if ((programmingMask & kMaskKuc) != 0) kucNumber = update.kucNumber;
  if ((programmingMask & kMaskSet) != 0) set = update.set;
}

std::optional<DesfireKey> SamKeyEntry::KeyOfVersion(uint8_t version) const {
  // The first match wins: if keys A and C both have version 05h, key A is returned.
  for (size_t i = 0; i < keys.size(); ++i) {
    if (versions[i] == version) return keys[i];
  }
  return std::nullopt;
}

Bytes SamKeyEntry::PublicPart() const {
  Bytes bytes(dfAid.begin(), dfAid.end());
  bytes.insert(bytes.end(), {dfKeyNumber, changeKeyNumber, changeKeyVersion, kucNumber, set});
  bytes.insert(bytes.end(), versions.begin(), versions.end());
  return bytes;
}

}  // namespace sim
