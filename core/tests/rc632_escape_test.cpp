/*
 * Checks, against literal bytes, how RC632 register reads and writes are packed for the reader and
 * how answers, APDU text and ATR text are converted. The read cases share one parameterised check,
 * so a new answer shape needs only another row. No reader is opened; each expectation compares a
 * returned value.
 */
#include "core/pcsc/rc632_escape.h"

#include <gtest/gtest.h>

#include "core/pcsc/pcsc_channel.h"

namespace {

using Bytes = std::vector<uint8_t>;
using pcsc::rc632::RegisterValues;

TEST(Rc632Escape, RequestIsAlwaysFullSizeWithLittleEndianLength) {
  const Bytes request = pcsc::rc632::Request(0xE0, Bytes{0x01});
  ASSERT_EQ(request.size(), 519u);
  EXPECT_EQ((Bytes(request.begin(), request.begin() + 7)), (Bytes{0xE0, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00}));
  // Five header bytes come before the payload, so 519 leaves room for 514: the 600-byte input is
  // cut and the length field gives the cut size.
  const Bytes huge(600, 0x11);
  const Bytes cut = pcsc::rc632::Request(0xE1, huge);
  EXPECT_EQ(cut.size(), 519u);
  EXPECT_EQ(cut[1] | cut[2] << 8, 514);
}

struct ReadCase {
  const char* name;
  Bytes answer;
  int tagType;
  RegisterValues expected;
};

class Rc632ReadAnswer : public testing::TestWithParam<ReadCase> {};

TEST_P(Rc632ReadAnswer, TakesPairsOfTheSelectedBlockOnly) {
  EXPECT_EQ(pcsc::rc632::RegistersOfTagType(GetParam().answer, GetParam().tagType), GetParam().expected);
}

// A block is 0x80 plus the tag type, a byte count, then register and value pairs. OddLength counts
// 3 bytes, so 0x12 has no partner and is dropped.
INSTANTIATE_TEST_SUITE_P(
    Blocks, Rc632ReadAnswer,
    testing::Values(
        ReadCase{"SecondOfFour", {0x80, 2, 0x11, 0x5B, 0x81, 4, 0x11, 0x4B, 0x45, 0x01, 0x82, 0, 0x83, 2, 0x12, 0x3F},
                 1, {{0x11, 0x4B}, {0x45, 0x01}}},
        ReadCase{"Missing", {0x80, 2, 0x11, 0x5B}, 3, {}},
        ReadCase{"OddLength", {0x80, 3, 0x11, 0x5B, 0x12, 0x81, 2, 0x13, 0x14}, 0, {{0x11, 0x5B}}},
        ReadCase{"RunsPastTheAnswer", {0x80, 8, 0x11, 0x5B, 0x12}, 0, {{0x11, 0x5B}}},
        ReadCase{"Empty", {}, 0, {}}),
    [](const auto& info) { return info.param.name; });

// The middle byte is 0x80 plus the second argument; the count after it is in bytes, so one pair
// gives 2.
TEST(Rc632Escape, WritePayloadOfAnEmptyListHasThreeBytes) {
  EXPECT_EQ(pcsc::rc632::WritePayload(0, 2, {}), (Bytes{0x00, 0x82, 0x00}));
  EXPECT_EQ(pcsc::rc632::WritePayload(1, 0, {{0x12, 0x3F}}), (Bytes{0x01, 0x80, 0x02, 0x12, 0x3F}));
}

TEST(Rc632Escape, AntennaApduCarriesTheDigit) {
  EXPECT_EQ(pcsc::rc632::AntennaSelectApdu(0), "FF9A0480");
  EXPECT_EQ(pcsc::rc632::AntennaSelectApdu(9), "FF9A0489");
}

TEST(PcscText, ApduBytesConvertsAnOddLastCharacterAlone) {
  EXPECT_EQ(pcsc::ApduBytes("FF92400"), (Bytes{0xFF, 0x92, 0x40, 0x00}));
  EXPECT_EQ(pcsc::ApduBytes("00a4"), (Bytes{0x00, 0xA4}));
  EXPECT_EQ(pcsc::ApduBytes(""), Bytes{});
}

TEST(PcscText, AtrTextShowsEveryConvention) {
  EXPECT_EQ(pcsc::AtrText(Bytes{0x3B, 0x02, 0x14, 0x50}), "3B 02 14 50 ");
  EXPECT_EQ(pcsc::AtrText(Bytes{0x3F, 0x65}), "3F 65 ");
  EXPECT_EQ(pcsc::AtrText(Bytes{}), "");
}

}  // namespace
