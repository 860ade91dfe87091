// Card bytes to and from the wire in both protocols.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cards/card_bytes.h"

namespace {

std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

struct ReplyCase {
  const char* name;
  std::vector<uint8_t> reply;
  bool ascii;
  // nullopt marks a refused reply and differs from an empty Bytes: an empty ASCII reply is valid,
  // while a lone "F" lacks its second digit.
  std::optional<cards::Bytes> bytes;
};

class ReplyBytesTest : public testing::TestWithParam<ReplyCase> {};

// In ASCII two characters make one byte, in either letter case, so "A5a501" gives A5 A5 01. A
// binary reply is taken as it stands, so 0x46, the letter F, is data there.
TEST_P(ReplyBytesTest, ReadsOnlyWholeHexPairs) {
  const ReplyCase& c = GetParam();
  EXPECT_EQ(cards::ReplyBytes(c.reply, c.ascii), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyBytesTest,
    testing::Values(ReplyCase{"asciiPairs", Text("A5a501"), true, cards::Bytes{0xA5, 0xA5, 0x01}},
                    ReplyCase{"asciiEmpty", {}, true, cards::Bytes{}},
                    ReplyCase{"asciiLetter", Text("F"), true, std::nullopt},
                    ReplyCase{"asciiNotHex", Text("NO"), true, std::nullopt},
                    ReplyCase{"binaryAsIs", {0x46}, false, cards::Bytes{0x46}}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST(WireDataTest, TextInAsciiBytesInBinary) {
  const std::vector<uint8_t> bytes = {0x05, 0xAB, 0x00};
  EXPECT_EQ(cards::WireData(bytes, true), "05AB00");
  // The explicit length keeps the last byte, as a string built from the bare literal would stop at
  // the zero.
  EXPECT_EQ(cards::WireData(bytes, false), std::string("\x05\xAB\x00", 3));
  EXPECT_EQ(cards::HexText(bytes), "05AB00");
}

}  // namespace
