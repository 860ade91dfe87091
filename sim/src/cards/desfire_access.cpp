/*
 * Works out whether a session may use a file right, how the data then travel and how many bytes
 * that takes. Rights are unpacked from two wire bytes into four nibbles, which RightGranted and
 * DataProtection take as their input.
 */
#include "cards/desfire_access.h"

#include <algorithm>

#include "crypto/des_cipher.h"

namespace sim {

namespace {

constexpr size_t kCrcSize = 2;

struct ComSetProtection {
  uint8_t comSet;
  Protection protection;
};

constexpr std::array<ComSetProtection, 3> kComSets = {{
    {0x00, Protection::kPlain},
    {0x01, Protection::kMac},
    {0x03, Protection::kEnciphered},
}};

uint8_t High(uint8_t byte) { return static_cast<uint8_t>(byte >> 4); }
uint8_t Low(uint8_t byte) { return static_cast<uint8_t>(byte & 0x0F); }

}  // namespace

// For example, 12h and 3Eh give read 1, write 2, readWrite 3 and change Eh.
DesfireAccess DesfireAccess::FromWire(uint8_t first, uint8_t second) {
  return {High(first), Low(first), High(second), Low(second)};
}

std::array<uint8_t, 2> DesfireAccess::ToWire() const {
  return {static_cast<uint8_t>(read << 4 | write), static_cast<uint8_t>(readWrite << 4 | change)};
}

std::optional<Protection> ProtectionOfComSet(uint8_t comSet) {
  for (const ComSetProtection& entry : kComSets) {
    if (entry.comSet == comSet) return entry.protection;
  }
  return std::nullopt;
}

// An empty session key equals no nibble, so without a session only Eh grants; Fh grants nothing as
// long as key numbers end at Dh.
bool RightGranted(std::initializer_list<uint8_t> nibbles, std::optional<uint8_t> sessionKey) {
  return std::any_of(nibbles.begin(), nibbles.end(),
                     [&](uint8_t nibble) { return nibble == kAccessFree || nibble == sessionKey; });
}

Protection DataProtection(uint8_t first, uint8_t second, bool authenticated, Protection fileProtection) {
  const int free = (first == kAccessFree ? 1 : 0) + (second == kAccessFree ? 1 : 0);
  if (free == 2 || (free == 1 && !authenticated)) return Protection::kPlain;
  return fileProtection;
}

size_t ProtectedLength(Protection protection, size_t plainLength) {
  switch (protection) {
    case Protection::kPlain:
      break;
    case Protection::kMac:
      return plainLength + kMacSize;
    case Protection::kEnciphered:
      // Adds the CRC, then rounds up to whole cipher blocks: with 8-byte blocks, 6 bytes of data
      // give 8, 7 give 16 and 0 still give 8.
      return (plainLength + kCrcSize + kCipherBlockSize - 1) / kCipherBlockSize * kCipherBlockSize;
  }
  return plainLength;
}

}  // namespace sim
