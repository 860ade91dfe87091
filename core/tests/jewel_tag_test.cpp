// Jewel commands with their CRC, the byte frames and the reply rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cards/jewel_tag.h"

namespace {

using namespace cards::jewel;

std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

struct CommandCase {
  const char* name;
  Command command;
  Command expected;
};

class JewelCommandTest : public testing::TestWithParam<CommandCase> {};

TEST_P(JewelCommandTest, CarriesUidAndCrc) { EXPECT_EQ(GetParam().command, GetParam().expected); }

const Uid kUid = {0x01, 0x02, 0x03, 0x04};

// The command byte, address, data byte and UID make seven bytes, followed by their CRC with the
// low byte first: F7B2 is sent as B2 F7. The RID command has zeros in place of address, data and
// UID.
INSTANTIATE_TEST_SUITE_P(
    Commands, JewelCommandTest,
    testing::Values(CommandCase{"rid", RidCommand(), {0x78, 0, 0, 0, 0, 0, 0, 0xD0, 0x43}},
                    CommandCase{"read08", BuildCommand(kRead, 0x08, 0x00, kUid),
                                {0x01, 0x08, 0x00, 0x01, 0x02, 0x03, 0x04, 0xB2, 0xF7}}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// A command goes out one byte per frame, with that byte at the end. The head depends on the
// position: the first frame differs from a middle one in its third byte, the last frame in the
// three bytes before the command byte.
TEST(JewelFrameTest, EachPositionHasItsHead) {
  EXPECT_EQ(FrameOf(FramePosition::kFirst, 0x78), (Frame{0x00, 0x01, 0x07, 0x01, 0x00, 0x00, 0x00, 0x78}));
  EXPECT_EQ(FrameOf(FramePosition::kMiddle, 0xD0), (Frame{0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0xD0}));
  EXPECT_EQ(FrameOf(FramePosition::kLast, 0x43), (Frame{0x00, 0x01, 0x00, 0x01, 0x2F, 0xFF, 0xFF, 0x43}));
  EXPECT_EQ(PositionOf(0, 9), FramePosition::kFirst);
  EXPECT_EQ(PositionOf(7, 9), FramePosition::kMiddle);
  // Positions count from 0, so of nine bytes, seven with two of CRC, index 8 is the last.
  EXPECT_EQ(PositionOf(8, 9), FramePosition::kLast);
}

struct AcceptCase {
  const char* name;
  std::vector<uint8_t> reply;
  bool ascii;
  bool accepted;
};

class JewelAcceptTest : public testing::TestWithParam<AcceptCase> {};

// Status 00 and 10 are both accepted, as two digits in ASCII or as one byte in binary. An empty
// reply is refused in both protocols.
TEST_P(JewelAcceptTest, FollowsTheRule) {
  EXPECT_EQ(FrameAccepted(GetParam().reply, GetParam().ascii), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, JewelAcceptTest,
    testing::Values(AcceptCase{"ascii00", Text("00"), true, true}, AcceptCase{"ascii10", Text("10"), true, true},
                    AcceptCase{"ascii12", Text("12"), true, false}, AcceptCase{"asciiF", Text("F"), true, false},
                    AcceptCase{"asciiEmpty", {}, true, false}, AcceptCase{"binary00", {0x00}, false, true},
                    AcceptCase{"binary10", {0x10}, false, true}, AcceptCase{"binary12", {0x12}, false, false},
                    AcceptCase{"binaryF", {0x46}, false, false}, AcceptCase{"binaryEmpty", {}, false, false}),
    [](const testing::TestParamInfo<AcceptCase>& info) { return std::string(info.param.name); });

// The count 06 covers two header bytes and the four UID bytes, so the UID starts at index 3.
TEST(JewelAnswerTest, UidFollowsCountAndHeader) {
  const std::vector<uint8_t> answer = {0x06, 0x11, 0x48, 0xA1, 0xB2, 0xC3, 0xD4};
  EXPECT_EQ(UidFromRidAnswer(answer), (Uid{0xA1, 0xB2, 0xC3, 0xD4}));
  // One byte is missing, so the answer is shorter than its count says.
  EXPECT_FALSE(UidFromRidAnswer(std::vector<uint8_t>(answer.begin(), answer.end() - 1)));
  // Long enough to hold a UID, so the refusal comes from the content and not from the length.
  EXPECT_FALSE(UidFromRidAnswer(std::vector<uint8_t>(8, 0)));
}

// A request counts as answered even by a short reply such as "F2", but not by "N", which in binary
// is the byte 0x4E.
TEST(JewelAnswerTest, RequestAnswerRule) {
  EXPECT_TRUE(RequestAnswered(Text("020C00"), true));
  EXPECT_TRUE(RequestAnswered(Text("F2"), true));
  EXPECT_FALSE(RequestAnswered(Text("N"), true));
  EXPECT_TRUE(RequestAnswered(std::vector<uint8_t>{0x02, 0x0C, 0x00}, false));
  EXPECT_FALSE(RequestAnswered(std::vector<uint8_t>{0x4E}, false));
}

}  // namespace
