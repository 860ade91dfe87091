// The my-d S card behind a Polyvant reader, in-process: each case sends a
// sequence of ASCII commands ("s", "as", "z") and checks every reply, so the
// card's memory rules, its authentication and the MACs between reader and
// card are exercised as the host meets them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards/card_factory.h"
#include "cards/myds_card.h"
#include "fakes.h"
#include "reader/simulated_reader.h"
#include "sim_options.h"

namespace sim {
namespace {

constexpr const char* kUid = "E005001122334455";
// Option 20h, key page 04, key index 00, counter page 0300, eight zero
// bytes of diversification data: the factory key opens the card.
constexpr const char* kAuthenticate = "as20040003000000000000000000";

struct Step {
  const char* command;
  const char* reply;
};

struct Sequence {
  const char* name;
  std::vector<Step> steps;
};

class MydsReaderTest : public testing::TestWithParam<Sequence> {
 protected:
  void SetUp() override {
    std::string error;
    const auto config = ParseReaderSpec("family=polyvant-1.1,auto-start=off", error);
    ASSERT_TRUE(config) << error;
    reader_ = std::make_unique<SimulatedReader>(*config, scheduler_, line_);
    InsertCard();
  }

  void InsertCard() {
    std::string error;
    reader_->Field().Insert(MakeCard("myds", "", error));
    line_.TakeText();
  }

  std::string Ascii(std::string_view text) {
    reader_->Hear({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, position_);
    position_ += text.size();
    scheduler_.Advance(SimulatedReader::kIdleGap);
    std::string reply = line_.TakeText();
    if (reply.size() >= 2 && reply.ends_with("\r\n")) reply.resize(reply.size() - 2);
    return reply;
  }

  void Run(const std::vector<Step>& steps) {
    int index = 0;
    for (const Step& step : steps) {
      EXPECT_EQ(Ascii(step.command), step.reply) << "step " << index << ": " << step.command;
      ++index;
    }
  }

  FakeScheduler scheduler_;
  RecordingLine line_;
  std::unique_ptr<SimulatedReader> reader_;
  uint64_t position_ = 0;
};

TEST_P(MydsReaderTest, AnswersEveryStep) { Run(GetParam().steps); }

std::string NameOf(const testing::TestParamInfo<Sequence>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Sequences, MydsReaderTest,
    testing::Values(
        Sequence{"ReadAndWrite",
                 {{"s", kUid},
                  {kAuthenticate, "L"},
                  {"z0320102000", "00000000000000000000"},
                  {"z0D203020000102030405060708245A", "00"},
                  {"z0320102000", "0102030405060708245A"},
                  {"z0D20B020001112131415161718245A", "1112131415161718245A"}}},
        Sequence{"MacProtectedPage",
                 {{"z0D20300010111111111111111103AB", "00"},
                  {"z0320100010", "F"},
                  {"z03A0100010", "F"},  // a MAC before any authentication
                  {kAuthenticate, "L"},
                  {"z03A0100010", "111111111111111103AB"},
                  {"z0D20300010222222222222222200AB", "F"},
                  {"z0BA03000102222222222222222", "00"},
                  {"z03A0100010", "222222222222222203AB"}}},
        Sequence{"WrongKey",
                 {{"as20040003000000000000000001", "X"},
                  {"z03A0100010", "F"},
                  {"as20040F03000000000000000000", "F"},  // no key 0F in the table
                  {kAuthenticate, "L"}}},
        Sequence{"ShortDiversificationDataTakesLeadingZeros",
                 {{"as200400030000000000000000", "L"}}},
        Sequence{"CounterCountsAuthentications",
                 {{kAuthenticate, "L"}, {kAuthenticate, "L"}, {"z0320100300", "00000002000000000000"}}},
        Sequence{"KeyPagesAreSecret",
                 {{"z0320100004", "F"},
                  {"z0D2030000400000000000000000000", "F"},
                  {kAuthenticate, "L"},
                  {"z03A0100004", "F"}}},
        Sequence{"RestrictedWriteOnlyClearsBits",
                 {{"z0D20300020FFFFFFFFFFFFFFFF0000", "00"},
                  {"z0920200020F0F0F0F00000", "F0F0F0F0FFFFFFFF0000"},
                  {"z092000002033FF33FF0000", "00"},
                  {"z0320100020", "30F030F0FFFFFFFF0000"}}},
        Sequence{"WriteByte",
                 {{"z052090003003AB", "00"}, {"z0320100030", "000000AB000000000000"},
                  {"z05209000300800", "F"}}},
        Sequence{"HaltUntilSelected",
                 {{"z042050200000", "00"}, {"z0320102000", "F"}, {"s", kUid}, {"z0320102000", "00000000000000000000"}}},
        Sequence{"AddressedMode",
                 {{"z0B40E00500112233445510000A", "00000000000000000000"},
                  {"z0B40E00500112233445610000A", "F"}}},
        Sequence{"LockedPageAndEndOfMemory",
                 {{"z0D2030004000000000000000008000", "00"},
                  {"z0D2030004011111111111111110000", "F"},
                  {"z0320104000", "F"}}},
        Sequence{"BadData",
                 {{"z0420102000", "?"}, {"as2004", "?"}}}),
    NameOf);

// The reader keeps its session key; a card that did not take part in the
// authentication finds the MAC wrong, and the reader says so.
TEST_F(MydsReaderTest, AnotherCardRefusesTheMac) {
  Run({{kAuthenticate, "L"}, {"z03A0102000", "00000000000000000000"}});
  InsertCard();
  Run({{"z03A0102000", "X"}});
}

TEST_F(MydsReaderTest, OtherCardsDoNotAnswer) {
  std::string error;
  reader_->Field().Insert(MakeCard("mifare1k", "", error));
  Run({{kAuthenticate, "F"}, {"z0320102000", "F"}});
  reader_->Field().Remove();
  Run({{kAuthenticate, "N"}, {"z0320102000", "N"}});
}

// The card alone: a cryptogram that does not prove the key leaves no
// session, and the counter stays.
TEST(MydsCardTest, WrongCryptogramLeavesNoSession) {
  MydsCard card({1, 2, 3, 4, 5, 6, 7, 8}, DesfireKey{});
  ASSERT_TRUE(card.BeginAuthentication(MydsCard::kKeyPage, MydsCard::kCounterPage));
  EXPECT_FALSE(card.FinishAuthentication(std::vector<uint8_t>(16, 0x5A)));
  EXPECT_FALSE(card.FinishAuthentication(std::vector<uint8_t>(16, 0x5A))) << "the challenge is used up";
  EXPECT_EQ(card.Command(std::vector<uint8_t>{0xA0, 0x10, 0x00, 0x10, 0, 0, 0, 0}), std::vector<uint8_t>{kMydsBadMac});
  EXPECT_EQ((*card.PeekBlock(MydsCard::kCounterPage))[3], 0);
}

TEST(MydsCardTest, ExhaustedCounterRefusesAuthentication) {
  MydsCard card({1, 2, 3, 4, 5, 6, 7, 8}, DesfireKey{});
  Block counter{};
  std::fill_n(counter.begin(), 4, 0xFF);
  ASSERT_TRUE(card.PokeBlock(MydsCard::kCounterPage, counter));
  EXPECT_FALSE(card.BeginAuthentication(MydsCard::kKeyPage, MydsCard::kCounterPage));
}

}  // namespace
}  // namespace sim
