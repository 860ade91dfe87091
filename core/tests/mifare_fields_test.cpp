/*
 * Checks how the typed fields of Mifare commands become the data that is sent. PadKeyField brings
 * a key to its full length as text; the other functions join several fields in the order given.
 * Their last argument selects the form: false keeps the joined text, true turns pairs of hex
 * digits into bytes.
 */
#include "core/cards/mifare_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::string_literals;

struct KeyCase {
  std::string_view typed;
  std::string_view padded;
};

class PadKeyFieldTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PadKeyFieldTest, PadsAllButTheKeysTakenAsTyped) { EXPECT_EQ(cards::PadKeyField(GetParam().typed), GetParam().padded); }

// Empty text, the carriage return mark and keys of exactly 8 characters stay as typed. Other short
// keys get zeros in front up to 12 characters: "123" gets nine of them, and "123456789", although
// longer than 8, gets three.
INSTANTIATE_TEST_SUITE_P(Keys, PadKeyFieldTest,
                         ::testing::Values(KeyCase{"", ""}, KeyCase{"<CR>", "<CR>"}, KeyCase{"12345678", "12345678"},
                                           KeyCase{"123", "000000000123"}, KeyCase{"1234567", "000001234567"},
                                           KeyCase{"123456789", "000123456789"},
                                           KeyCase{"3C5E7D19B2F4", "3C5E7D19B2F4"}));

struct DataCase {
  const char* name;
  bool binary;
  std::string first;
  std::string second;
  std::string sent;
};

class BlockValueDataTest : public ::testing::TestWithParam<DataCase> {};

TEST_P(BlockValueDataTest, KeepsTheTypedOrder) {
  EXPECT_EQ(cards::BlockValueData(GetParam().first, GetParam().second, GetParam().binary), GetParam().sent);
}

// The value is neither padded nor reversed: "12345678" goes out as 12 34 56 78. After "05", the
// value "123" yields the single byte 12, because its last digit has no partner.
INSTANTIATE_TEST_SUITE_P(
    Values, BlockValueDataTest,
    ::testing::Values(DataCase{"AsciiConcatenates", false, "04", "00000010", "0400000010"},
                      DataCase{"BinaryBytes", true, "05", "00000001", "\x05\x00\x00\x00\x01"s},
                      DataCase{"BinaryUnpaddedValueSendsFewerBytes", true, "05", "123", "\x05\x12"s},
                      DataCase{"BinaryBigEndianAsTyped", true, "06", "12345678", "\x06\x12\x34\x56\x78"s}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CopyBlockData, SourceThenDestination) {
  EXPECT_EQ(cards::CopyBlockData("05", "06", true), "\x05\x06"s);
  EXPECT_EQ(cards::CopyBlockData("05", "06", false), "0506");
}

TEST(LoginData, FollowsTypeAndKey) {
  EXPECT_EQ(cards::LoginData("01", "AA", "A0A1A2A3A4A5", false), "01AAA0A1A2A3A4A5");
  // An empty key type adds no byte, and the mark becomes the single byte 0D, so two bytes are
  // sent.
  EXPECT_EQ(cards::LoginData("01", "", "<CR>", true), "\x01\r"s);
  EXPECT_EQ(cards::LoginData("02", "BB", "<CR>", true), "\x02\xBB\r"s);
  // Lower case digits are accepted, and a character that is no hex digit counts as 0 here: "1G"
  // becomes 10.
  EXPECT_EQ(cards::LoginData("1G", "aa", "A0A1A2A3A4A5", true), "\x10\xAA\xA0\xA1\xA2\xA3\xA4\xA5"s);
}

}  // namespace
