// A key entry of the simulated SAM and its 59-byte form (Change Key Entry,
// the control channel):
//
//   0-15 key A, 16-31 key B, 32-47 key C (16 bytes each, DES with equal
//   halves or two-key triple DES), 48-50 DF_AID, 51 DF_KeyNo, 52 KeyNoCEK,
//   53 KeyVCEK (the entry and version whose host session may change this
//   entry; KeyNoCEK FEh: it changes in the clear without a session),
//   54 RefNoKUC (the key usage counter, FFh none), 55 SET, 56-58 the
//   versions of keys A, B, C.
//
// SET bits: 01h host key (Authenticate Host), 02h PICC key (Authenticate
// PICC, Change Key PICC), 04h the session key of a PICC authentication may
// be dumped.
//
// Programming mask of Change Key Entry: 80h key A and its version, 40h key
// B and its version, 20h key C and its version, 10h DF_AID and DF_KeyNo,
// 08h KeyNoCEK and KeyVCEK, 04h RefNoKUC, 02h SET, 01h the three versions.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "crypto/des_cipher.h"

namespace sim {

inline constexpr size_t kSamKeyEntrySize = 59;
inline constexpr uint8_t kSetHostKey = 0x01;
inline constexpr uint8_t kSetPiccKey = 0x02;
inline constexpr uint8_t kSetDumpSessionKey = 0x04;
inline constexpr uint8_t kChangeInClear = 0xFE;
inline constexpr uint8_t kNoKuc = 0xFF;

struct SamKeyEntry {
  std::array<DesfireKey, 3> keys{};
  std::array<uint8_t, 3> versions = {0x00, 0x01, 0x02};
  std::array<uint8_t, 3> dfAid{};
  uint8_t dfKeyNumber = 0x00;
  uint8_t changeKeyNumber = 0x00;
  uint8_t changeKeyVersion = 0x00;
  uint8_t kucNumber = kNoKuc;
  uint8_t set = kSetHostKey | kSetPiccKey | kSetDumpSessionKey;

  static SamKeyEntry FromBytes(std::span<const uint8_t> bytes);
  std::array<uint8_t, kSamKeyEntrySize> ToBytes() const;
  // The parts of `update` the programming mask names replace this entry's.
  void Apply(const SamKeyEntry& update, uint8_t programmingMask);
  // The key with this version.
  std::optional<DesfireKey> KeyOfVersion(uint8_t version) const;
  // Get Key Entry: everything but the keys (bytes 48-58 of the entry).
  Bytes PublicPart() const;
};

// A key usage counter: keys referring to it authenticate until the
// counter reaches the limit.
struct SamKucEntry {
  uint32_t limit = 0xFFFFFFFF;
  uint8_t changeKeyNumber = 0x00;
  uint8_t changeKeyVersion = 0x00;
  uint32_t current = 0;
};

}  // namespace sim
