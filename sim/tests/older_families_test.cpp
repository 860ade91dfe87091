// The older families that Quillon reads cards with: their version answers,
// LF CR lines of PLURION 0, block reads and writes of memory tags, readers
// that report a card entering the field, and a card leaving mid-cycle.
#include <gtest/gtest.h>

#include "cards/card_factory.h"
#include "fakes.h"
#include "reader/simulated_reader.h"
#include "readerlib/binary_frame.h"
#include "sim_options.h"

namespace sim {
namespace {

class OlderFamiliesTest : public testing::Test {
 protected:
  // A failed ASSERT leaves this helper, not the calling test. Whatever the reader sends on
  // starting is thrown away, so the first reply a test sees belongs to its own command.
  void Start(const std::string& spec) {
    std::string error;
    const auto config = ParseReaderSpec(spec, error);
    ASSERT_TRUE(config) << error;
    reader_ = std::make_unique<SimulatedReader>(*config, scheduler_, line_);
    line_.TakeText();
  }

  // Leaves the line untouched, so that a UID the reader reports on its own can still be read
  // afterwards with TakeText.
  void Present(const std::string& type, const std::string& uid = "E004015012345678") {
    std::string error;
    auto card = MakeCard(type, uid, error);
    ASSERT_TRUE(card) << error;
    reader_->Field().Insert(std::move(card));
  }

  // The command carries no terminator; the clock moves on by the idle gap before the reply is
  // collected. The line end stays in the result because the families differ in it. position_ is
  // the running count of bytes sent.
  std::string Ascii(std::string_view text) {
    reader_->Hear({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, position_);
    position_ += text.size();
    scheduler_.Advance(SimulatedReader::kIdleGap);
    return line_.TakeText();
  }

  // Wraps the payload for station 01 and returns the raw reply frame, or an empty string when the
  // reader stays silent.
  std::string Binary(std::string_view payload) {
    const auto frame = EncodeBinaryFrame(0x01, {reinterpret_cast<const uint8_t*>(payload.data()), payload.size()});
    reader_->Hear(frame, position_);
    position_ += frame.size();
    scheduler_.Advance(SimulatedReader::kIdleGap);
    return line_.TakeText();
  }

  FakeScheduler scheduler_;
  RecordingLine line_;
  // Declared after the scheduler and the line it is built on, so it is destroyed before them.
  std::unique_ptr<SimulatedReader> reader_;
  uint64_t position_ = 0;
};

struct VersionAnswer {
  const char* spec;
  const char* answer;
};

class VersionAnswerTest : public OlderFamiliesTest, public testing::WithParamInterface<VersionAnswer> {};

TEST_P(VersionAnswerTest, AnswersV) {
  Start(GetParam().spec);
  EXPECT_EQ(Ascii("v"), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Families, VersionAnswerTest,
                         testing::Values(VersionAnswer{"family=cardis-0.15,auto-start=off", "Cardis 0.15d\r\n"},
                                         VersionAnswer{"family=cardis-0.14,auto-start=off", "?\r\n"},
                                         VersionAnswer{"family=normis-0.9,auto-start=off", "Normis 0.9v\r\n"},
                                         VersionAnswer{"family=plurion-0", "PLURION 0.3\n\r"}));

// The same "v" gets "?" in ASCII. The answered "pr" shows that frames are accepted as such, so the
// silence is about the command.
TEST_F(OlderFamiliesTest, Cardis014LeavesUnknownFramesUnanswered) {
  Start("family=cardis-0.14,protocol=binary,auto-start=off");
  EXPECT_EQ(Binary("v"), "");
  EXPECT_FALSE(Binary("pr").empty());
}

TEST_F(OlderFamiliesTest, Plurion0AnswersQuestionMarkWithoutLineEnd) {
  Start("family=plurion-0");
  EXPECT_EQ(Ascii("s"), "?");
  EXPECT_EQ(Ascii("dr"), "DR\n\r");
}

// A write answers with the four bytes written, also on the card with 16-byte blocks, where the
// read returns the whole block with the other twelve bytes zero.
TEST_F(OlderFamiliesTest, BlocksOfFourAndSixteenBytes) {
  Start("family=normis-0.9,auto-start=off");
  Present("memtag4");
  EXPECT_EQ(Ascii("w07A1B2C3D4"), "A1B2C3D4\r\n");
  EXPECT_EQ(Ascii("r07"), "A1B2C3D4\r\n");
  EXPECT_EQ(Ascii("w40A1B2C3D4"), "F\r\n");
  Present("memtag16");
  EXPECT_EQ(Ascii("w0811223344"), "11223344\r\n");
  EXPECT_EQ(Ascii("r08"), "11223344000000000000000000000000\r\n");
}

TEST_F(OlderFamiliesTest, AReportingReaderSendsTheUidOfAnArrivingCardAndAfterAReset) {
  Start("family=normis-0.9,auto-start=off,report-uid=on");
  Present("memtag4");
  // No command is sent here: inserting the card is enough to produce the report.
  EXPECT_EQ(line_.TakeText(), "E004015012345678\r\n");
  EXPECT_EQ(Ascii("x"), "Normis 0.9v\r\nE004015012345678\r\n");
}

TEST_F(OlderFamiliesTest, ACardLeavesAfterTheGivenNumberOfCardCommands) {
  Start("family=normis-0.9,auto-start=off");
  Present("memtag4");
  // "s" and "r07" use up the two commands, so "r08" finds the field empty.
  reader_->Field().LeaveAfter(2);
  EXPECT_EQ(Ascii("s"), "E004015012345678\r\n");
  EXPECT_EQ(Ascii("r07"), "00000000\r\n");
  EXPECT_EQ(Ascii("r08"), "N\r\n");
}

}  // namespace
}  // namespace sim
