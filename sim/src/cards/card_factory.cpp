/*
 * Turns a card type's name and a hexadecimal UID into a new simulated card. MakeCard finds the
 * name in kCardTypes, parses the given UID or the entry's default, and hands the bytes to that
 * entry's maker, which checks the length its card needs and constructs the card. A null result
 * means failure, with the reason in `error`; on success `error` is not written here, so the
 * pointer is what tells the two apart.
 */
#include "cards/card_factory.h"

#include <array>

#include "cards/desfire_card.h"
#include "cards/jewel_card.h"
#include "cards/ksw_card.h"
#include "cards/iso14443a_card.h"
#include "cards/iso14443b_card.h"
#include "cards/iso15693_tag.h"
#include "cards/memory_tag.h"
#include "cards/mifare_classic_card.h"
#include "cards/myds_card.h"
#include "crypto/session_keys.h"
#include "hex_text.h"

namespace sim {

namespace {

// The makers in the table share the signature that CardType::make points to, so a parameter
// without use stays unnamed; only MakeKsw passes the time scale on.
std::unique_ptr<Card> MakeMifare1K(std::span<const uint8_t> uid, double, std::string& error) {
  if (uid.size() != 4) {
    error = "a mifare1k UID has 4 bytes (8 hexadecimal digits)";
    return nullptr;
  }
  return std::make_unique<MifareClassicCard>(std::array<uint8_t, 4>{uid[0], uid[1], uid[2], uid[3]});
}

std::unique_ptr<Card> MakeDesfire(std::span<const uint8_t> uid, double, std::string& error) {
  if (uid.size() != kDesfireUidSize) {
    error = "a desfire UID has 7 bytes (14 hexadecimal digits)";
    return nullptr;
  }
  DesfireUid desfireUid;
  // Copies as many bytes as uid holds, so the length has to be settled before this line or the
  // copy could run past the array.
  std::copy(uid.begin(), uid.end(), desfireUid.begin());
  return std::make_unique<DesfireCard>(desfireUid);
}

std::unique_ptr<Card> MakeJewel(std::span<const uint8_t> uid, double, std::string& error) {
  if (uid.size() != 4) {
    error = "a jewel UID has 4 bytes (8 hexadecimal digits)";
    return nullptr;
  }
  return std::make_unique<JewelCard>(std::array<uint8_t, 4>{uid[0], uid[1], uid[2], uid[3]});
}

// An ISO 15693 UID: eight bytes, E0h and the manufacturer code 17h first.
std::unique_ptr<Card> MakeKsw(std::span<const uint8_t> uid, double timeScale, std::string& error) {
  // The length is tested first, so that || stops before uid[0] and uid[1] are read from a shorter
  // UID.
  if (uid.size() != 8 || uid[0] != 0xE0 || uid[1] != 0x17) {
    error = "a ksw UID has 8 bytes beginning with E017";
    return nullptr;
  }
  return std::make_unique<KswCard>(std::vector<uint8_t>(uid.begin(), uid.end()), timeScale);
}

std::unique_ptr<Card> MakeIso14443a(std::span<const uint8_t> uid, double, std::string& error) {
  if (uid.size() != 4 && uid.size() != 7 && uid.size() != 10) {
    error = "an iso14443a UID has 4, 7 or 10 bytes";
    return nullptr;
  }
  // The length varies here, so the bytes go into a vector rather than a fixed array; the default
  // UID of 14 digits gives 7 bytes.
  return std::make_unique<Iso14443aCard>(std::vector<uint8_t>(uid.begin(), uid.end()));
}

std::unique_ptr<Card> MakeIso14443b(std::span<const uint8_t> uid, double, std::string& error) {
  if (uid.size() != 4) {
    error = "an iso14443b PUPI has 4 bytes (8 hexadecimal digits)";
    return nullptr;
  }
  return std::make_unique<Iso14443bCard>(Pupi{uid[0], uid[1], uid[2], uid[3]});
}

std::unique_ptr<Card> MakeIso15693(std::span<const uint8_t> uid, double, std::string& error) {
  if (uid.size() != 8) {
    error = "an iso15693 UID has 8 bytes (16 hexadecimal digits)";
    return nullptr;
  }
  VicinityUid vicinityUid;
  std::copy(uid.begin(), uid.end(), vicinityUid.begin());
  return std::make_unique<Iso15693Tag>(vicinityUid);
}

// Shared by the two makers below. Its second parameter is the block size, not the time scale, so
// it does not fit CardType::make and each size needs a wrapper.
std::unique_ptr<Card> MakeMemoryTag(std::span<const uint8_t> uid, int blockSize, std::string& error) {
  if (uid.size() != 8) {
    error = "a memory tag UID has 8 bytes (16 hexadecimal digits)";
    return nullptr;
  }
  std::array<uint8_t, 8> tagUid{};
  std::copy(uid.begin(), uid.end(), tagUid.begin());
  return std::make_unique<MemoryTag>(tagUid, blockSize);
}

std::unique_ptr<Card> MakeMemoryTag4(std::span<const uint8_t> uid, double, std::string& error) {
  return MakeMemoryTag(uid, 4, error);
}

std::unique_ptr<Card> MakeMemoryTag16(std::span<const uint8_t> uid, double, std::string& error) {
  return MakeMemoryTag(uid, kBlockSize, error);
}

// A my-d S card whose key is the reader's factory my-d S key (entry 0, the
// zero key) diversified with eight zero bytes, so that the page's default
// authentication data open it.
std::unique_ptr<Card> MakeMyds(std::span<const uint8_t> uid, double, std::string& error) {
  if (uid.size() != 8) {
    error = "a myds UID has 8 bytes (16 hexadecimal digits)";
    return nullptr;
  }
  std::array<uint8_t, 8> cardUid{};
  std::copy(uid.begin(), uid.end(), cardUid.begin());
  return std::make_unique<MydsCard>(cardUid, DiversifiedKey(DesfireKey{}, CipherBlock{}));
}

struct CardType {
  std::string_view name;
  std::string_view defaultUid;
  std::unique_ptr<Card> (*make)(std::span<const uint8_t> uid, double timeScale, std::string& error);
};

// The array size must match the number of rows: a missing row would leave an entry with an empty
// name and a null `make`, which an empty `type` would then match. The names are also spelled out
// in MakeCard's error text, so a new card type goes in both places.
constexpr std::array<CardType, 10> kCardTypes = {{
    {"mifare1k", kDefaultUid, MakeMifare1K},
    {"desfire", kDefaultDesfireUid, MakeDesfire},
    {"jewel", kDefaultUid, MakeJewel},
    {"ksw", kDefaultKswUid, MakeKsw},
    {"iso14443a", kDefaultIso14443aUid, MakeIso14443a},
    {"iso14443b", kDefaultIso14443bPupi, MakeIso14443b},
    {"iso15693", kDefaultIso15693Uid, MakeIso15693},
    {"memtag4", kDefaultMemoryTagUid, MakeMemoryTag4},
    {"memtag16", kDefaultMemoryTagUid, MakeMemoryTag16},
    {"myds", kDefaultMydsUid, MakeMyds},
}};

}  // namespace

std::unique_ptr<Card> MakeCard(std::string_view type, std::string_view uidHex, std::string& error,
                               double timeScale) {
  for (const CardType& cardType : kCardTypes) {
    if (cardType.name != type) continue;
    const auto uid = ParseHex(uidHex.empty() ? cardType.defaultUid : uidHex);
    if (!uid) {
      error = "the UID must be hexadecimal digits, two per byte";
      return nullptr;
    }
    // The maker gets a view of this function's local parse result, so a card has to copy the bytes
    // it keeps.
    return cardType.make(*uid, timeScale, error);
  }
  error = "unknown card type '" + std::string(type) + "' (known: mifare1k, desfire, jewel, ksw, iso14443a, iso14443b, iso15693, memtag4, memtag16, myds)";
  return nullptr;
}

}  // namespace sim
