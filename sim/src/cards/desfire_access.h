// Access rights and communication settings of a DESFire file.
//
// Each right is a key nibble: 0h-Dh the key whose session grants it, Eh
// free, Fh never. On the wire the rights are two bytes, first Read (high
// nibble) and Write (low nibble), then ReadWrite and Change. The reader
// library's engine enters them as A1 A2 with A1 = ReadWrite|Change and
// A2 = Read|Write and sends A2 A1, so both sides read the nibbles alike.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

namespace sim {

inline constexpr uint8_t kAccessFree = 0x0E;
inline constexpr uint8_t kAccessNever = 0x0F;

struct DesfireAccess {
  uint8_t read = kAccessFree;
  uint8_t write = kAccessFree;
  uint8_t readWrite = kAccessFree;
  uint8_t change = kAccessFree;

  static DesfireAccess FromWire(uint8_t first, uint8_t second);
  std::array<uint8_t, 2> ToWire() const;
};

// How data travel between host and card.
enum class Protection : uint8_t { kPlain, kMac, kEnciphered };

// Communication setting 0 plain, 1 plain with MAC, 3 enciphered; others
// are not valid.
std::optional<Protection> ProtectionOfComSet(uint8_t comSet);

// A session with key `sessionKey` (empty: none) may use a right held by any
// of `nibbles`: one of them is free or names the session's key.
bool RightGranted(std::initializer_list<uint8_t> nibbles, std::optional<uint8_t> sessionKey);

// How file data travel for a right held by two nibbles: plain when both are
// free, or one is and no session is open; otherwise as the file's
// communication setting says.
Protection DataProtection(uint8_t first, uint8_t second, bool authenticated, Protection fileProtection);

// Bytes the host sends for `plainLength` bytes of data under `protection`.
size_t ProtectedLength(Protection protection, size_t plainLength);

}  // namespace sim
