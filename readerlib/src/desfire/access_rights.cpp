/*
 * Chooses the protection of card data from the access right nibbles, the communication setting
 * and, for reads and writes, the authentication state. Reads and writes share one rule and differ
 * only in the second nibble they pass to it.
 */
#include "desfire/access_rights.h"

namespace readerlib {

namespace {

constexpr uint8_t kFreeAccess = 0x0E;
constexpr uint8_t kComSetMac = 1;
constexpr uint8_t kComSetEnciphered = 3;

uint8_t High(uint8_t byte) { return static_cast<uint8_t>(byte >> 4); }
uint8_t Low(uint8_t byte) { return static_cast<uint8_t>(byte & 0x0F); }

// The whole byte is compared, so a value other than 1 or 3 means plain.
Protection ByComSet(uint8_t comSet) {
  if (comSet == kComSetMac) return Protection::kMac;
  if (comSet == kComSetEnciphered) return Protection::kEnciphered;
  return Protection::kPlain;
}

// Both nibbles free: plain. One free: protected only on an authenticated
// channel. None free: the communication setting decides.
Protection ByFreeNibbles(const FileSettings& file, uint8_t first, uint8_t second, bool authenticated) {
  // With A1 = 1Eh and A2 = E0h, reading sees 1 and E and is plain until authenticated; writing
  // sees 1 and 0, so the setting decides at once.
  const int free = (first == kFreeAccess ? 1 : 0) + (second == kFreeAccess ? 1 : 0);
  if (free == 2 || (free == 1 && !authenticated)) return Protection::kPlain;
  return ByComSet(file.comSet);
}

}  // namespace

Protection ReadProtection(const FileSettings& file, bool authenticated) {
  return ByFreeNibbles(file, High(file.access1), High(file.access2), authenticated);
}

Protection WriteProtection(const FileSettings& file, bool authenticated) {
  return ByFreeNibbles(file, High(file.access1), Low(file.access2), authenticated);
}

Protection ValueProtection(const FileSettings& file) {
  return High(file.access1) == kFreeAccess ? Protection::kPlain : ByComSet(file.comSet);
}

// Nibbles 0 to Dh give true; Eh and Fh give false.
bool ChangeSettingsEnciphered(const FileSettings& file) { return Low(file.access1) < kFreeAccess; }

}  // namespace readerlib
