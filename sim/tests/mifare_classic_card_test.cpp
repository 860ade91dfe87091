/*
 * Checks the simulated card by calling it directly, with no reader in between. The access-bit
 * packing comes first, then reads, writes and value changes under a table of conditions, then
 * sessions, trailers, values and locks. CardWithSector1 pokes a trailer into the card before the
 * first login; the other card tests start from a new card, which accepts the transport key. A
 * login opens a session for one sector, and block b here belongs to sector b / 4, so blocks 4 to 7
 * need a login to sector 1.
 */
#include "cards/mifare_classic_card.h"

#include <gtest/gtest.h>

#include "cards/mifare_access.h"
#include "cards/value_block.h"

namespace sim {
namespace {

constexpr MifareKey kTransportKey = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr MifareKey kKeyB = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};

// A card whose sector 1 has the given conditions for its data blocks and its
// trailer, key A = transport key, key B = kKeyB.
class CardWithSector1 {
 public:
  CardWithSector1(uint8_t dataCondition, uint8_t trailerCondition) : card({0x11, 0x22, 0x33, 0x44}) {
    // The trailer holds key A in bytes 0 to 5, the access bits in 6 to 8 and key B in 10 to 15;
    // byte 9 stays zero.
    Block trailer{};
    std::copy(kTransportKey.begin(), kTransportKey.end(), trailer.begin());
    const auto bits = EncodeAccessBits({dataCondition, dataCondition, dataCondition, trailerCondition});
    std::copy(bits.begin(), bits.end(), trailer.begin() + 6);
    std::copy(kKeyB.begin(), kKeyB.end(), trailer.begin() + 10);
    // Poking needs no login. Block 7 is the trailer of sector 1 (4 * 1 + 3). Block 4 gets a valid
    // value block, so a refused increment or decrement comes from the access bits and not from the
    // format.
    card.PokeBlock(7, trailer);
    card.PokeBlock(4, EncodeValueBlock(100, 4));
  }
  MifareClassicCard card;
};

TEST(MifareAccessTest, TransportAccessBitsDecodeToOpenDataAndConfigurableTrailer) {
  const std::array<uint8_t, 3> transport = {0xFF, 0x07, 0x80};
  const auto conditions = DecodeAccessBits(transport);
  ASSERT_TRUE(conditions);
  // The trailer's condition 1 sets one bit, which gives the 8 in 0x80; its inverted copy turns
  // 0x0F into 0x07.
  EXPECT_EQ(*conditions, (AccessConditions{0, 0, 0, 1}));
  EXPECT_EQ(EncodeAccessBits(*conditions), transport);
}

TEST(MifareAccessTest, EveryConditionRoundTripsAndBrokenInversionIsRejected) {
  for (uint8_t condition = 0; condition < 8; ++condition) {
    const AccessConditions conditions = {condition, static_cast<uint8_t>(7 - condition), 0, condition};
    auto bits = EncodeAccessBits(conditions);
    EXPECT_EQ(DecodeAccessBits(bits), conditions);
    // Bit 4 of the first byte is the inverted copy of one condition bit of block 0. Flipping it
    // alone makes the two copies disagree, whatever the condition.
    bits[0] ^= 0x10;
    EXPECT_FALSE(DecodeAccessBits(bits));
  }
}

struct AccessCase {
  uint8_t dataCondition;
  uint8_t trailerCondition;
  KeyType key;
  bool read, write, increment, decrement;
};

class DataAccessTest : public testing::TestWithParam<AccessCase> {};

// The login has to succeed even where the key may do nothing, as with key B under trailer
// condition 1. A refused operation must not end the session: under condition 6, key A is refused
// the increment and then still decrements 100 to 99. The write goes to block 5, away from the
// value in block 4.
TEST_P(DataAccessTest, OperationsFollowTheSectorsAccessBits) {
  const AccessCase& c = GetParam();
  CardWithSector1 fixture(c.dataCondition, c.trailerCondition);
  MifareClassicCard& card = fixture.card;
  ASSERT_EQ(card.Login(1, c.key, c.key == KeyType::kA ? kTransportKey : kKeyB), CardStatus::kOk);
  EXPECT_EQ(card.ReadBlock(4).status == CardStatus::kOk, c.read);
  EXPECT_EQ(card.AddToValue(4, 1).status == CardStatus::kOk, c.increment);
  EXPECT_EQ(card.AddToValue(4, -1).status == CardStatus::kOk, c.decrement);
  EXPECT_EQ(card.WriteBlock(5, Block{1}) == CardStatus::kOk, c.write);
}

// Trailer condition 3 keeps key B secret (usable); condition 1 (transport)
// makes key B readable, so it grants nothing.
INSTANTIATE_TEST_SUITE_P(Conditions, DataAccessTest,
                         testing::Values(AccessCase{0, 1, KeyType::kA, true, true, true, true},
                                         AccessCase{0, 1, KeyType::kB, false, false, false, false},
                                         AccessCase{2, 3, KeyType::kA, true, false, false, false},
                                         AccessCase{4, 3, KeyType::kA, true, false, false, false},
                                         AccessCase{4, 3, KeyType::kB, true, true, false, false},
                                         AccessCase{6, 3, KeyType::kA, true, false, false, true},
                                         AccessCase{6, 3, KeyType::kB, true, true, true, true},
                                         AccessCase{1, 3, KeyType::kA, true, false, false, true},
                                         AccessCase{5, 3, KeyType::kA, false, false, false, false},
                                         AccessCase{7, 3, KeyType::kB, false, false, false, false}));

TEST(MifareClassicCardTest, BlocksNeedALoginToTheirOwnSector) {
  MifareClassicCard card({1, 2, 3, 4});
  EXPECT_EQ(card.ReadBlock(4).status, CardStatus::kFailed);
  ASSERT_EQ(card.Login(1, KeyType::kA, kTransportKey), CardStatus::kOk);
  EXPECT_EQ(card.ReadBlock(4).status, CardStatus::kOk);
  EXPECT_EQ(card.ReadBlock(8).status, CardStatus::kFailed);
  EXPECT_EQ(card.Login(2, KeyType::kA, kKeyB), CardStatus::kLoginFailed);
  EXPECT_EQ(card.ReadBlock(4).status, CardStatus::kFailed) << "a failed login ends the session";
  // Logging in again makes Deselect the reason for the next refusal, not the failed login.
  card.Login(1, KeyType::kA, kTransportKey);
  card.Deselect();
  EXPECT_EQ(card.ReadBlock(4).status, CardStatus::kFailed);
}

TEST(MifareClassicCardTest, TrailerReadsHideKeyAAndWritesRefuseBrokenAccessBits) {
  MifareClassicCard card({1, 2, 3, 4});
  card.Login(0, KeyType::kA, kTransportKey);
  const Block trailer = card.ReadBlock(3).value;
  EXPECT_EQ(trailer, (Block{0, 0, 0, 0, 0, 0, 0xFF, 0x07, 0x80, 0x69, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  Block broken = trailer;
  // Bytes 7 and 8 keep 0x07 and 0x80, so the inverted copies in byte 6 no longer match them.
  broken[6] = 0x00;
  EXPECT_EQ(card.WriteBlock(3, broken), CardStatus::kFailed);
  EXPECT_EQ(card.PeekBlock(3)->at(6), 0xFF) << "the sector stays usable";
  EXPECT_EQ(card.WriteBlock(0, Block{}), CardStatus::kFailed) << "the manufacturer block is read-only";
}

TEST(MifareClassicCardTest, ValueArithmeticChecksFormatAndRange) {
  MifareClassicCard card({1, 2, 3, 4});
  card.Login(1, KeyType::kA, kTransportKey);
  EXPECT_EQ(card.ReadValue(4).status, CardStatus::kNotValueBlock);
  EXPECT_EQ(card.AddToValue(4, 1).status, CardStatus::kNotValueBlock);
  EXPECT_EQ(card.WriteValue(4, 10).value, 10);
  EXPECT_EQ(card.AddToValue(4, 5).value, 15);
  // 15 - 20 gives -5: values are signed and may drop below zero.
  EXPECT_EQ(card.AddToValue(4, -20).value, -5);
  EXPECT_EQ(card.CopyValue(4, 6).value, -5);
  EXPECT_EQ(card.ReadValue(6).value, -5);
  // The largest 32-bit signed value, so adding 1 has no valid result.
  EXPECT_EQ(card.WriteValue(5, 0x7FFFFFFF).status, CardStatus::kOk);
  EXPECT_EQ(card.AddToValue(5, 1).status, CardStatus::kFailed) << "overflow";
  EXPECT_EQ(card.ReadValue(5).value, 0x7FFFFFFF) << "a failed increment leaves the value";
  EXPECT_EQ(card.CopyValue(4, 8).status, CardStatus::kFailed) << "outside the logged-in sector";
}

TEST(MifareClassicCardTest, LockedBlocksRefuseWrites) {
  MifareClassicCard card({1, 2, 3, 4});
  card.Login(1, KeyType::kA, kTransportKey);
  // The lock covers block 5 alone; block 6 of the same sector still takes its write.
  ASSERT_EQ(card.LockBlock(5), CardStatus::kOk);
  EXPECT_EQ(card.WriteBlock(5, Block{7}), CardStatus::kFailed);
  EXPECT_EQ(card.WriteBlock(6, Block{7}), CardStatus::kOk);
}

}  // namespace
}  // namespace sim
