/*
 * Checks the parts of the register exchange that work on plain values: which registers a family's
 * buffer positions stand for, how an apply reply is parsed, whether a reply length fits the frame
 * kind, and what is sent for a flag bit. Replies are built by hand, so no reader is needed. The
 * location test depends on the catalogue's rows and offsets, so a changed row can fail here too.
 */
#include "core/register/register_exchange.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>
#include <vector>

namespace {

using registerio::CommSettings;

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(RegisterLocationsTest, SlotsThenFlagRegistersThenOperationModeInBufferOrder) {
  const auto cardis = registerio::Locations(catalogue::kRowCardis1);
  ASSERT_EQ(cardis.size(), 6u);  // five slots and one flag register, no operation mode
  // The position indexes the value buffer, while the address names the register in the reader:
  // Station ID is at position 0 but has address 0x04.
  EXPECT_EQ(cardis.front().position, 0);
  EXPECT_EQ(cardis.front().address, 0x04);
  EXPECT_EQ(cardis.back().position, catalogue::kFlagBufferOffset);
  EXPECT_EQ(cardis.back().address, 0x05);

  const auto polyvant = registerio::Locations(catalogue::kRowPolyvant1);
  ASSERT_FALSE(polyvant.empty());
  EXPECT_EQ(polyvant.back().position, catalogue::kOperationModeBufferOffset);
  EXPECT_EQ(polyvant.back().address, 0x0E);
  // Strictly rising positions also rule out a position listed twice.
  for (size_t i = 1; i < polyvant.size(); ++i) EXPECT_LT(polyvant[i - 1].position, polyvant[i].position);

  EXPECT_TRUE(registerio::Locations(catalogue::kRowUnknown).empty());
}

struct ApplyReplyCase {
  const char* name;
  std::vector<uint8_t> reply;
  bool ascii;
  std::optional<CommSettings> expected;
};

// GoogleTest finds this by the argument's type and prints the case name in place of raw bytes.
void PrintTo(const ApplyReplyCase& c, std::ostream* os) { *os << c.name; }

class ApplyReplyTest : public testing::TestWithParam<ApplyReplyCase> {};

TEST_P(ApplyReplyTest, TakesProtocolAndBaudCodeOnlyFromAWellFormedReply) {
  const ApplyReplyCase& c = GetParam();
  const auto settings = registerio::ParseApplyReply(c.reply, c.ascii);
  // Stops on a mismatch, so after the next line both optionals hold a value.
  ASSERT_EQ(settings.has_value(), c.expected.has_value());
  if (!settings) return;
  EXPECT_EQ(settings->protocol, c.expected->protocol);
  EXPECT_EQ(settings->baudCode, c.expected->baudCode);
}

// ASCII replies spell each byte as two hex digits: X0103 is protocol 1 and baud code 3. The same
// five characters are refused in binary, where the reply is three bytes. Code 0x0A passes through
// unchanged, so the parser does not limit codes to known rates.
INSTANTIATE_TEST_SUITE_P(
    Replies, ApplyReplyTest,
    testing::Values(ApplyReplyCase{"AsciiBinary57600", Bytes("X0103"), true, CommSettings{1, 3}},
                    ApplyReplyCase{"AsciiLowerCaseDigits", Bytes("X000a"), true, CommSettings{0, 0x0A}},
                    ApplyReplyCase{"AsciiUnknownCommand", Bytes("?"), true, std::nullopt},
                    ApplyReplyCase{"AsciiTooShort", Bytes("X01"), true, std::nullopt},
                    ApplyReplyCase{"AsciiRightLengthWrongLetter", Bytes("F0103"), true, std::nullopt},
                    ApplyReplyCase{"Binary460800", {'X', 1, 6}, false, CommSettings{1, 6}},
                    ApplyReplyCase{"BinaryUnknownCommand", {'?'}, false, std::nullopt},
                    ApplyReplyCase{"BinaryNoReply", {}, false, std::nullopt},
                    ApplyReplyCase{"BinaryAsciiShapedReply", Bytes("X0103"), false, std::nullopt}),
    [](const testing::TestParamInfo<ApplyReplyCase>& info) { return std::string(info.param.name); });

TEST(FramingTest, ReplyLengthMustMatchTheStatusByteOfTheFrameKind) {
  struct Case {
    int32_t length;
    uint8_t frameKind;
    bool holds;
  };
  const Case cases[] = {
      {1, 1, true}, {2, 2, true},    // the user-port state, with a status byte in frame kind 2
      {2, 1, false}, {1, 2, false},  // the reader changed its framing
      {0, 1, false}, {0, 2, false}, {3, 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(registerio::FramingHolds(c.length, c.frameKind), c.holds)
        << "length " << c.length << ", frame kind " << int(c.frameKind);
  }
}

TEST(ImmediateFlagValueTest, TwoBitFieldSendsBitsFourAndFiveOtherBitsThemselves) {
  struct Case {
    uint8_t flags;
    int bit;
    uint8_t immediateId;
    uint8_t value;
  };
  // The two-bit field is (flags >> 4) & 3 whichever of its bits is named, so 0x30 gives 3 for bit
  // 4 and for bit 5. Other ids give the single bit: 0x04 with bit 2 gives 1.
  const Case cases[] = {
      {0x30, 4, catalogue::kTwoBitFieldImmediateId, 3}, {0x30, 5, catalogue::kTwoBitFieldImmediateId, 3},
      {0x20, 4, catalogue::kTwoBitFieldImmediateId, 2}, {0xCF, 4, catalogue::kTwoBitFieldImmediateId, 0},
      {0x04, 2, 0x00, 1},                               {0xFB, 2, 0x00, 0},
      {0x80, 7, catalogue::kNoImmediateId, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(registerio::ImmediateFlagValue(c.flags, c.bit, c.immediateId), c.value)
        << "flags " << int(c.flags) << ", bit " << c.bit;
  }
}

}  // namespace
