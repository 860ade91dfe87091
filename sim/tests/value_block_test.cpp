/*
 * Checks the 16-byte value block codec: value, inverted copy, value again, then the address byte
 * alternating with its inverse.
 */
#include "cards/value_block.h"

#include <gtest/gtest.h>

namespace sim {
namespace {

TEST(ValueBlockTest, EncodesValueInvertedCopyAndAddressBytes) {
  const Block block = EncodeValueBlock(0x12345678, 0x05);
  const Block expected = {0x78, 0x56, 0x34, 0x12, 0x87, 0xA9, 0xCB, 0xED,
                          0x78, 0x56, 0x34, 0x12, 0x05, 0xFA, 0x05, 0xFA};
  EXPECT_EQ(block, expected);
  EXPECT_EQ(DecodeValueBlock(block), 0x12345678);
}

TEST(ValueBlockTest, NegativeValuesRoundTrip) { EXPECT_EQ(DecodeValueBlock(EncodeValueBlock(-5, 9)), -5); }

TEST(ValueBlockTest, RejectsBlocksWhoseCopiesDisagree) {
  const Block good = EncodeValueBlock(100, 4);
  // Touches the three value copies and three of the four address bytes.
  for (size_t position : {0u, 5u, 9u, 12u, 13u, 15u}) {
    Block broken = good;
    broken[position] ^= 0x01;
    EXPECT_FALSE(DecodeValueBlock(broken)) << "byte " << position;
  }
  // Zero bytes fail because an inverted copy of 0 would be FF.
  EXPECT_FALSE(DecodeValueBlock(Block{}));
}

}  // namespace
}  // namespace sim
