/*
 * Turns the access bytes of a sector trailer into four condition numbers and back, and looks up in
 * two constant tables which key may do what under a condition. Callers decode first, pick the
 * number of the block they want and pass it to the query for data blocks or for trailers, as the
 * same number means different rights in each. No state is kept. The queries test the table entry
 * alone, so a caller must ask KeyBIsReadable separately to deny a readable key B its data rights.
 */
#include "cards/mifare_access.h"

namespace sim {

namespace {

// Which keys a permission is granted to.
constexpr uint8_t kNever = 0;
// Each key is one bit, so a table entry can name both and a query is a single AND; kNever has no
// bit and fails for either key.
constexpr uint8_t kKeyA = 1;
constexpr uint8_t kKeyB = 2;
constexpr uint8_t kKeyAB = kKeyA | kKeyB;

struct DataRights {
  uint8_t read, write, increment, decrementTransferRestore;
};

// Data blocks, by condition C1 C2 C3 = 000 ... 111.
constexpr std::array<DataRights, 8> kDataRights = {{
    {kKeyAB, kKeyAB, kKeyAB, kKeyAB},  // 000 transport configuration
    {kKeyAB, kNever, kNever, kKeyAB},  // 001 value block, decrement only
    {kKeyAB, kNever, kNever, kNever},  // 010 read only
    {kKeyB, kKeyB, kNever, kNever},    // 011
    {kKeyAB, kKeyB, kNever, kNever},   // 100
    {kKeyB, kNever, kNever, kNever},   // 101
    {kKeyAB, kKeyB, kKeyB, kKeyAB},    // 110 value block, recharge with key B
    {kNever, kNever, kNever, kNever},  // 111 blocked
}};

struct TrailerRights {
  uint8_t keyARead, keyAWrite, accessRead, accessWrite, keyBRead, keyBWrite;
};

// Sector trailers, by condition. Key A is never readable.
constexpr std::array<TrailerRights, 8> kTrailerRights = {{
    {kNever, kKeyA, kKeyA, kNever, kKeyA, kKeyA},    // 000
    {kNever, kKeyA, kKeyA, kKeyA, kKeyA, kKeyA},     // 001 transport configuration
    {kNever, kNever, kKeyA, kNever, kKeyA, kNever},  // 010
    {kNever, kKeyB, kKeyAB, kKeyB, kNever, kKeyB},   // 011
    {kNever, kKeyB, kKeyAB, kNever, kNever, kKeyB},  // 100
    {kNever, kNever, kKeyAB, kKeyB, kNever, kNever}, // 101
    {kNever, kNever, kKeyAB, kNever, kNever, kNever},// 110
    {kNever, kNever, kKeyAB, kNever, kNever, kNever},// 111
}};

uint8_t KeyBit(KeyType key) { return key == KeyType::kA ? kKeyA : kKeyB; }

uint8_t DataRight(const DataRights& rights, DataAccess access) {
  // Indexed by the enum's number, so this order must follow DataAccess, from kRead = 0 to
  // kDecrementTransferRestore = 3.
  constexpr std::array<uint8_t DataRights::*, 4> kField = {
      &DataRights::read, &DataRights::write, &DataRights::increment, &DataRights::decrementTransferRestore};
  return rights.*kField[static_cast<size_t>(access)];
}

}  // namespace

std::optional<AccessConditions> DecodeAccessBits(std::span<const uint8_t, 3> bytes) {
  const uint8_t c1 = bytes[1] >> 4;
  const uint8_t c2 = bytes[2] & 0x0F;
  const uint8_t c3 = bytes[2] >> 4;
  const uint8_t notC1 = bytes[0] & 0x0F;
  const uint8_t notC2 = bytes[0] >> 4;
  const uint8_t notC3 = bytes[1] & 0x0F;
  // A nibble XORed with its inverted copy must give 0x0F. FF 07 80 yields c3 = 8 and notC3 = 7,
  // which match.
  if ((c1 ^ notC1) != 0x0F || (c2 ^ notC2) != 0x0F || (c3 ^ notC3) != 0x0F) return std::nullopt;
  AccessConditions conditions{};
  for (int block = 0; block < 4; ++block) {
    // Bit n of each nibble belongs to block n. With c1 = 0, c2 = 0 and c3 = 8, blocks 0-2 get
    // condition 0 and the trailer gets 1.
    conditions[block] = static_cast<uint8_t>(((c1 >> block) & 1) << 2 | ((c2 >> block) & 1) << 1 | ((c3 >> block) & 1));
  }
  return conditions;
}

std::array<uint8_t, 3> EncodeAccessBits(const AccessConditions& conditions) {
  uint8_t c1 = 0, c2 = 0, c3 = 0;
  for (int block = 0; block < 4; ++block) {
    c1 |= static_cast<uint8_t>(((conditions[block] >> 2) & 1) << block);
    c2 |= static_cast<uint8_t>(((conditions[block] >> 1) & 1) << block);
    c3 |= static_cast<uint8_t>((conditions[block] & 1) << block);
  }
  // The complements are masked because ~ works on int and sets the upper bits too. Conditions 0,
  // 0, 0, 1 give c3 = 8 and so FF 07 80.
  return {static_cast<uint8_t>((~c2 & 0x0F) << 4 | (~c1 & 0x0F)), static_cast<uint8_t>(c1 << 4 | (~c3 & 0x0F)),
          static_cast<uint8_t>(c3 << 4 | c2)};
}

bool DataBlockAllows(uint8_t condition, DataAccess access, KeyType key) {
  return (DataRight(kDataRights[condition & 7], access) & KeyBit(key)) != 0;
}

bool TrailerAllowsRead(uint8_t condition, TrailerPart part, KeyType key) {
  const TrailerRights& rights = kTrailerRights[condition & 7];
  // The order must follow TrailerPart; the same holds for the write table below.
  constexpr std::array<uint8_t TrailerRights::*, 3> kField = {&TrailerRights::keyARead, &TrailerRights::accessRead,
                                                              &TrailerRights::keyBRead};
  return (rights.*kField[static_cast<size_t>(part)] & KeyBit(key)) != 0;
}

bool TrailerAllowsWrite(uint8_t condition, TrailerPart part, KeyType key) {
  const TrailerRights& rights = kTrailerRights[condition & 7];
  constexpr std::array<uint8_t TrailerRights::*, 3> kField = {&TrailerRights::keyAWrite, &TrailerRights::accessWrite,
                                                              &TrailerRights::keyBWrite};
  return (rights.*kField[static_cast<size_t>(part)] & KeyBit(key)) != 0;
}

// True for conditions 0, 1 and 2.
bool KeyBIsReadable(uint8_t trailerCondition) { return kTrailerRights[trailerCondition & 7].keyBRead != kNever; }

}  // namespace sim
