#include "cards/card_factory.h"

#include <array>

#include "cards/mifare_classic_card.h"
#include "hex_text.h"

namespace sim {

namespace {

std::unique_ptr<Card> MakeMifare1K(std::span<const uint8_t> uid, std::string& error) {
  if (uid.size() != 4) {
    error = "a mifare1k UID has 4 bytes (8 hexadecimal digits)";
    return nullptr;
  }
  return std::make_unique<MifareClassicCard>(std::array<uint8_t, 4>{uid[0], uid[1], uid[2], uid[3]});
}

struct CardType {
  std::string_view name;
  std::unique_ptr<Card> (*make)(std::span<const uint8_t> uid, std::string& error);
};

constexpr std::array<CardType, 1> kCardTypes = {{
    {"mifare1k", MakeMifare1K},
}};

}  // namespace

std::unique_ptr<Card> MakeCard(std::string_view type, std::string_view uidHex, std::string& error) {
  const auto uid = ParseHex(uidHex.empty() ? kDefaultUid : uidHex);
  if (!uid) {
    error = "the UID must be hexadecimal digits, two per byte";
    return nullptr;
  }
  for (const CardType& cardType : kCardTypes) {
    if (cardType.name == type) return cardType.make(*uid, error);
  }
  error = "unknown card type '" + std::string(type) + "' (known: mifare1k)";
  return nullptr;
}

}  // namespace sim
