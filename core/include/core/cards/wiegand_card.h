// The Wiegand administration card: a Mifare card whose first blocks of one
// sector tell a Wiegand reader what to do (report its version, reset to
// defaults, take new settings), where to find the number on a user's card
// and how to protect itself. Up to three 16-byte blocks: the header, the
// user settings and the administration settings, each key followed by its
// CRC-16 (ISO/IEC 13239) low byte first.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cards::wiegand {

using Block = std::array<uint8_t, 16>;
using Key = std::array<uint8_t, 6>;

// The orders of the page's lists.
enum class Operation : uint8_t { kGetVersion, kResetToDefault, kUpdateSettings };
enum class KeyType : uint8_t { kA, kB };
enum class Beep : uint8_t { kOff, kOn, kErrorIgnored };

// The output mode exists from card version 01 on.
inline constexpr uint8_t kVersionWithMode = 1;
inline constexpr int kModeCount = 3;

struct Header {
  Operation operation = Operation::kUpdateSettings;
  bool user = false;   // a user settings block follows
  bool admin = false;  // an administration settings block follows
  uint8_t version = 0;
};

struct UserSettings {
  Key key{};
  KeyType keyType = KeyType::kA;
  uint8_t sector = 0;
  uint8_t block = 0;
  uint8_t bits = 0;
  uint8_t start = 0;
  Beep beep = Beep::kOff;
  uint8_t mode = 0;
};

struct AdminSettings {
  Key key{};
  KeyType keyType = KeyType::kA;
  uint8_t sector = 0;
};

// The first block of the card data: four blocks per sector.
int FirstBlock(int loginSector);

Block EncodeHeader(const Header& header);
Block EncodeUser(const UserSettings& settings);
Block EncodeAdmin(const AdminSettings& settings);

// A decoded block with the warnings its values gave, in the order found.
template <typename T>
struct Decoded {
  T value{};
  std::vector<std::string> warnings;
};

// The header from the bytes read; empty when they do not begin with the
// card signature or are too short to hold flags and version. Get Version
// (flags 00h) has neither further block. An unknown command gives a
// warning and is read as Update Settings; an unknown block combination
// gives a warning and is read as both blocks.
std::optional<Decoded<Header>> DecodeHeader(std::span<const uint8_t> bytes);

// `withMode`: the card's version has the output mode; otherwise the mode
// byte is not looked at and reads as 0.
Decoded<UserSettings> DecodeUser(const Block& block, bool withMode);
Decoded<AdminSettings> DecodeAdmin(const Block& block);

}  // namespace cards::wiegand
