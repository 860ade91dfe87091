/*
 * Checks the data of raw card frames: block frames made from a block kind, a block number and a
 * CID field, and the fixed inventory request. The first byte counts what follows the second one,
 * so a CID raises it from 01 to 02 and is appended at the end.
 */
#include "core/cards/iso_block_frames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;
using cards::IsoBlock;

struct FrameCase {
  const char* name;
  IsoBlock block;
  bool blockNumber;
  const char* cid;
  const char* ascii;
};

class BlockFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(BlockFrameTest, AsciiAndBinaryCarryTheSameBytes) {
  const FrameCase& frame = GetParam();
  EXPECT_EQ(cards::BlockFrameData(frame.block, frame.blockNumber, frame.cid, false), frame.ascii);
  std::string bytes;
  // Reads two digits per step up to the closing zero, so ascii needs an even number of digits, or
  // the loop would step past its end.
  for (size_t i = 0; frame.ascii[i] != 0; i += 2) {
    bytes += static_cast<char>(std::stoi(std::string(frame.ascii + i, 2), nullptr, 16));
  }
  EXPECT_EQ(cards::BlockFrameData(frame.block, frame.blockNumber, frame.cid, true), bytes);
}

// A CID adds 08 to the third byte and a block number adds 01: A2 becomes AB with both. The waiting
// time block stays F2 even with the block number set.
INSTANTIATE_TEST_SUITE_P(
    Blocks, BlockFrameTest,
    ::testing::Values(FrameCase{"DeselectWithoutCid", IsoBlock::kDeselect, false, "", "010FC2"},
                      FrameCase{"DeselectWithCid5", IsoBlock::kDeselect, false, "5", "020FCA05"},
                      FrameCase{"AckWithBlockNumberAndCid1", IsoBlock::kReceiveReady, true, "1", "020FAB01"},
                      FrameCase{"AckWithoutBlockNumber", IsoBlock::kReceiveReady, false, "", "010FA2"},
                      FrameCase{"NackWithBlockNumber", IsoBlock::kReceiveNotReady, true, "", "010FB3"},
                      FrameCase{"WtxIgnoresTheBlockNumber", IsoBlock::kWaitingTime, true, "", "010FF2"},
                      FrameCase{"CidIsDecimal", IsoBlock::kDeselect, false, "12", "020FCA0C"},
                      FrameCase{"CidStopsAtTheFirstNonDigit", IsoBlock::kDeselect, false, "0A", "020FCA00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CidOfField, EmptyMeansNoCid) {
  EXPECT_FALSE(cards::CidOfField("").has_value());
  // No leading digit gives CID 0, which is a real value and not the same as no CID.
  EXPECT_EQ(cards::CidOfField("A1"), 0);
  EXPECT_EQ(cards::CidOfField("07"), 7);
}

TEST(InventoryFrame, IsTheRawRequest) {
  EXPECT_EQ(cards::InventoryFrameData(false), "030A260100");
  EXPECT_EQ(cards::InventoryFrameData(true), "\x03\x0A\x26\x01\x00"s);
}

}  // namespace
