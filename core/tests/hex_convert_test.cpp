/*
 * Checks the hex helpers: text to number, byte to text, left padding, and the encoding of fields
 * for the ASCII and binary protocols. In ASCII the text passes unchanged; in binary EncodeField
 * makes a byte of each whole pair, while EncodeByteField makes at most one byte of the whole text.
 * Malformed text raises no error in these cases: a non-digit counts zero and an unpaired digit is
 * dropped or, in a byte field, used alone.
 */
#include "core/hex/hex_convert.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::string_literals;

struct NumberCase {
  std::string_view text;
  uint32_t value;
};

class HexToNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(HexToNumberTest, ReadsText) { EXPECT_EQ(HexToNumber(GetParam().text), GetParam().value) << GetParam().text; }

// The ninth digit from the right lands on the lowest place again: "123456789" is 0x23456789 + 1 =
// 0x2345678A. In "F00000000F" the first F is the tenth digit and lands one place higher, giving
// 0xF0 + 0x0F = 0xFF.
INSTANTIATE_TEST_SUITE_P(
    Texts, HexToNumberTest,
    ::testing::Values(NumberCase{"", 0x0}, NumberCase{"ff", 0xFF}, NumberCase{"FF", 0xFF}, NumberCase{"aBcD", 0xABCD},
                      // A non-digit counts 0 but keeps its place.
                      NumberCase{"1G", 0x10}, NumberCase{"G1", 0x01}, NumberCase{"12:34", 0x12034},
                      NumberCase{"xyz", 0x0}, NumberCase{"FFFFFFFF", 0xFFFFFFFF},
                      // Beyond eight characters the leading digits fold onto the low ones and are added.
                      NumberCase{"123456789", 0x2345678A}, NumberCase{"100000000", 0x1},
                      NumberCase{"F00000000F", 0xFF},
                      // The sum wraps at 32 bits.
                      NumberCase{"FFFFFFFFF", 0x0000000E}));

TEST(ByteToHex, FormatsTwoUpperCaseDigits) {
  EXPECT_EQ(ByteToHex(0x00), "00");
  EXPECT_EQ(ByteToHex(0x05), "05");
  EXPECT_EQ(ByteToHex(0xAB), "AB");
  EXPECT_EQ(ByteToHex(0xFF), "FF");
}

TEST(PadLeftWithZeros, PadsShortTextAndKeepsLongerText) {
  EXPECT_EQ(PadLeftWithZeros("", 2), "00");
  EXPECT_EQ(PadLeftWithZeros("5", 2), "05");
  EXPECT_EQ(PadLeftWithZeros("AB", 2), "AB");
  EXPECT_EQ(PadLeftWithZeros("ABC", 2), "ABC");
  EXPECT_EQ(PadLeftWithZeros("FFFF", 12), "00000000FFFF");
  EXPECT_EQ(PadLeftWithZeros("<CR>", 2), "<CR>");
}

struct FieldCase {
  std::string_view text;
  std::string binary;
};

class EncodeFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(EncodeFieldTest, SendsTextInAsciiAndPairsInBinary) {
  EXPECT_EQ(EncodeField(GetParam().text, false), GetParam().text);
  EXPECT_EQ(EncodeField(GetParam().text, true), GetParam().binary) << GetParam().text;
}

// Pairs are taken from the left, so "1G2" gives 0x10 for "1G" and loses the 2. The s suffix keeps
// zero bytes in the expected strings.
INSTANTIATE_TEST_SUITE_P(
    Fields, EncodeFieldTest,
    ::testing::Values(FieldCase{"", ""}, FieldCase{"A", ""}, FieldCase{"0102030", "\x01\x02\x03"s},
                      FieldCase{"00ff10", "\x00\xFF\x10"s}, FieldCase{"1G2", "\x10"s},
                      FieldCase{"FFFFFFFFFFFF", "\xFF\xFF\xFF\xFF\xFF\xFF"s}));

TEST(EncodeByteField, SendsTextInAsciiAndOneByteInBinary) {
  EXPECT_EQ(EncodeByteField("01", false), "01");
  EXPECT_EQ(EncodeByteField("5", false), "5");
  EXPECT_EQ(EncodeByteField("01", true), "\x01"s);
  // A single digit is still one byte, unlike a pair-converted field.
  EXPECT_EQ(EncodeByteField("5", true), "\x05"s);
  EXPECT_EQ(EncodeByteField("1G", true), "\x10"s);
  // Longer text is cut to its low byte: 0x123 becomes 0x23.
  EXPECT_EQ(EncodeByteField("123", true), "\x23"s);
  EXPECT_EQ(EncodeByteField("00", true), "\x00"s);
  // Empty text sends nothing at all, which differs from the zero byte that "00" sends.
  EXPECT_EQ(EncodeByteField("", true), "");
  EXPECT_EQ(EncodeByteField("", false), "");
}

}  // namespace
