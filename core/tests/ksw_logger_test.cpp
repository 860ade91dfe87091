// KSW temperature logger: frames, calibration and conversions, the words
// the page writes, and reading the log from configuration and records.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/cards/ksw_logger.h"

namespace {

using namespace cards::ksw;

// T1 0.0 degrees at raw 100, T2 40.0 degrees at raw 900.
constexpr uint32_t kWordA = 0u | (400u << 11) | (100u << 22);
// Word A holds T1 from bit 0, T2 from bit 11 and the raw value R1 from bit 22; word B holds R2
// from bit 20. Temperatures count tenths of a degree, so 400 means 40.0. With these points one raw
// step is 40.0 / 800 = 0.05 degrees, which the expected temperatures below rely on.
constexpr uint32_t kWordB = 900u << 20;

// Lowest byte first, the order in which the tag sends and expects its words.
Bytes Le(uint32_t word) {
  return {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 16),
          static_cast<uint8_t>(word >> 24)};
}

// The first byte is the frame length minus two: six bytes give 0x04, nine give 0x07. Words follow
// lowest byte first, so 0x12345678 ends the frame as 78 56 34 12. The two calibration frames
// differ only in their last byte, and the block read has the block number where the others have
// 0x17.
TEST(KswFramesTest, CarryCountOptionFlagsCommandAndManufacturer) {
  EXPECT_EQ(InitialiseFrame(), (Bytes{0x04, 0x0F, 0x12, 0xB0, 0x17, 0x00}));
  EXPECT_EQ(LimitsFrame(0x12345678), (Bytes{0x07, 0x0F, 0x12, 0xB1, 0x17, 0x78, 0x56, 0x34, 0x12}));
  EXPECT_EQ(TimerFrame(0x00040000), (Bytes{0x07, 0x0F, 0x12, 0xB2, 0x17, 0x00, 0x00, 0x04, 0x00}));
  EXPECT_EQ(StartTimeFrame(0x01020304), (Bytes{0x07, 0x0F, 0x12, 0xB4, 0x17, 0x04, 0x03, 0x02, 0x01}));
  EXPECT_EQ(ConfigurationFrame(), (Bytes{0x03, 0x0F, 0x12, 0xB5, 0x17}));
  EXPECT_EQ(StopFrame(), (Bytes{0x03, 0x0F, 0x12, 0xB6, 0x17}));
  EXPECT_EQ(CalibrationAFrame(), (Bytes{0x04, 0x0F, 0x12, 0xB9, 0x17, 0x05}));
  EXPECT_EQ(CalibrationBFrame(), (Bytes{0x04, 0x0F, 0x12, 0xB9, 0x17, 0x06}));
  EXPECT_EQ(ReadBlockFrame(0x10), (Bytes{0x03, 0x0F, 0x12, 0x20, 0x10}));
}

TEST(KswRepliesTest, WordsNeedStatusAndExactLength) {
  // A word reply is 01, a zero status and exactly four bytes. One byte fewer, one more or a status
  // other than zero gives no value, so a damaged reply cannot pass as a word.
  EXPECT_EQ(WordOfReply(Bytes{0x01, 0x00, 0x78, 0x56, 0x34, 0x12}), 0x12345678u);
  EXPECT_FALSE(WordOfReply(Bytes{0x01, 0x00, 0x78, 0x56, 0x34}));
  EXPECT_FALSE(WordOfReply(Bytes{0x01, 0x00, 0x78, 0x56, 0x34, 0x12, 0x00}));
  EXPECT_FALSE(WordOfReply(Bytes{0x01, 0x01, 0x78, 0x56, 0x34, 0x12}));
  // The status is the second byte, so a reply of one byte has none and must be refused before that
  // byte is read.
  EXPECT_FALSE(Accepted(Bytes{0x01}));
  EXPECT_TRUE(Accepted(Bytes{0x01, 0x00}));
}

struct CalibrationCase {
  const char* name;
  uint32_t wordA;
  uint32_t wordB;
  // The initialisers below fill this in the order t1, t2, r1, r2.
  Calibration expected;
};

class KswCalibrationTest : public testing::TestWithParam<CalibrationCase> {};

TEST_P(KswCalibrationTest, DecodesBothPoints) {
  const auto calibration = DecodeCalibration(GetParam().wordA, GetParam().wordB);
  ASSERT_TRUE(calibration);
  EXPECT_EQ(calibration->t1, GetParam().expected.t1);
  EXPECT_EQ(calibration->t2, GetParam().expected.t2);
  EXPECT_EQ(calibration->r1, GetParam().expected.r1);
  EXPECT_EQ(calibration->r2, GetParam().expected.r2);
}

// T1 is stored as a magnitude with its sign in bit 10, so 100 with that bit set is -100 and not a
// two's complement number. T2 of 300 stays below 512 and leaves bit 20 clear, which keeps it
// positive. In the last case 0x201 sets bits 11 and 20 of the word, and the result is -513.
INSTANTIATE_TEST_SUITE_P(
    Words, KswCalibrationTest,
    testing::Values(CalibrationCase{"positive", kWordA, kWordB, {0, 400, 100, 900}},
                    CalibrationCase{"negativeT1", 100u | (1u << 10) | (300u << 11) | (50u << 22), 1000u << 20,
                                    {-100, 300, 50, 1000}},
                    // Bit 20 is both the top magnitude bit and the sign of T2.
                    CalibrationCase{"bit20", 5u | (0x201u << 11) | (7u << 22), 9u << 20, {5, -0x201, 7, 9}}),
    [](const testing::TestParamInfo<CalibrationCase>& info) { return std::string(info.param.name); });

TEST(KswCalibrationTest, CoincidingPointsGiveNoConversion) {
  // Equal temperatures, 400 and 400, leave no slope to turn degrees into raw values.
  EXPECT_FALSE(DecodeCalibration(400u | (400u << 11) | (100u << 22), 900u << 20));
  // Equal raw values, 100 and 100, would mean a division by zero when raw values become degrees.
  // Both faults are caught while decoding, so the conversions can rely on two distinct points.
  EXPECT_FALSE(DecodeCalibration(kWordA, 100u << 20));
}

struct ConversionCase {
  const char* name;
  int raw;
  float celsius;
};

class KswConversionTest : public testing::TestWithParam<ConversionCase> {};

TEST_P(KswConversionTest, RawAndCelsiusAgree) {
  const Calibration calibration{0, 400, 100, 900};
  EXPECT_FLOAT_EQ(RawToCelsius(calibration, GetParam().raw), GetParam().celsius);
  // Raw values are whole numbers, so the way back may be off by one step through rounding.
  EXPECT_NEAR(CelsiusToRaw(calibration, GetParam().celsius), GetParam().raw, 1);
}

// The line through the two points also holds outside them: raw 0 is 100 steps below the lower
// point and gives 100 * 0.05 = 5 degrees less, and raw 1023 gives 923 * 0.05 = 46.15.
INSTANTIATE_TEST_SUITE_P(
    Points, KswConversionTest,
    testing::Values(ConversionCase{"lowerPoint", 100, 0.0f}, ConversionCase{"upperPoint", 900, 40.0f},
                    ConversionCase{"middle", 500, 20.0f}, ConversionCase{"rawZero", 0, -5.0f},
                    ConversionCase{"rawMaximum", 1023, 46.15f}),
    [](const testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.name); });

TEST(KswConversionTest, RoundTripStaysWithinOneRawStep) {
  const Calibration calibration{-125, 437, 211, 845};
  for (float celsius = -20.0f; celsius <= 60.0f; celsius += 0.7f) {
    const float back = RawToCelsius(calibration, CelsiusToRaw(calibration, celsius));
    // The tolerance is the size of one raw step for this calibration: 437 + 125 = 562 tenths over
    // 845 - 211 = 634 steps, about 0.089 degrees. The numbers repeat the calibration above and
    // have to change with it.
    EXPECT_NEAR(back, celsius, (437.0 + 125.0) / 10.0 / (845 - 211)) << celsius;
  }
}

TEST(KswWordsTest, LimitsAndTimerWords) {
  // The mode sits in the lowest bits, next to a fixed 0x4. The upper limit starts at bit 10 and
  // the lower one at bit 20.
  EXPECT_EQ(LimitsWord(LogMode::kOutOfLimits, 0x3AB, 0x155), 0x2u | 0x4u | (0x3ABu << 10) | (0x155u << 20));
  // Each limit has ten bits. Values that do not fit must not spill into the neighbouring field: -1
  // has all its bits set and ends up as 0x3FF.
  EXPECT_EQ(LimitsWord(LogMode::kAllValues, 0x7FF, -1), 0x1u | 0x4u | (0x3FFu << 10) | (0x3FFu << 20));
  // The first argument keeps its low 18 bits, so 0x7FFFF becomes 0x3FFFF and leaves the period,
  // which starts at bit 18, untouched.
  EXPECT_EQ(TimerWord(0x7FFFF, 3), 0x3FFFFu | (3u << 18));
}

struct CountCase {
  const char* name;
  uint32_t written;
  uint32_t read;
  int count;
};

class KswSampleCountTest : public testing::TestWithParam<CountCase> {};

TEST_P(KswSampleCountTest, CountsModulo128) {
  // The write pointer has seven bits from bit 18 and the read pointer seven from bit 8. The
  // constant sets all bits outside these two fields, so the count comes out right only if both are
  // masked.
  EXPECT_EQ(SampleCount(GetParam().written << 18 | GetParam().read << 8 | 0xFE0380FFu), GetParam().count);
}

// In the wrapped case 1 - 127 = -126, which is 2 modulo 128. Equal pointers mean an empty log, so
// 127 is the highest count that can be told.
INSTANTIATE_TEST_SUITE_P(Pointers, KswSampleCountTest,
                         testing::Values(CountCase{"equal", 17, 17, 0}, CountCase{"ahead", 5, 2, 3},
                                         CountCase{"wrapped", 1, 127, 2}, CountCase{"full", 127, 0, 127}),
                         [](const testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

// A configuration reply: status, calibration A and B, unused, start time,
// timer, limits, state, unused.
Bytes Configuration(uint32_t start, uint32_t timer, uint32_t limits, int count) {
  Bytes reply{0x01, 0x00};
  // The count goes into the write pointer while the read pointer stays zero, so their difference
  // is the count itself, for counts up to 127. Eight words after the two leading bytes make a
  // reply of 34 bytes.
  for (const uint32_t word : {kWordA, kWordB, 0u, start, timer, limits, static_cast<uint32_t>(count) << 18, 0u}) {
    const Bytes bytes = Le(word);
    reply.insert(reply.end(), bytes.begin(), bytes.end());
  }
  return reply;
}

// A record with three raw samples of ten bits each, the earliest in the lowest bits. The value 1
// in the top two bits marks this form; a record with 3 there holds a single sample.
uint32_t Triple(int a, int b, int c) {
  return 1u << 30 | static_cast<uint32_t>(a) | static_cast<uint32_t>(b) << 10 | static_cast<uint32_t>(c) << 20;
}

// Stands in for the tag: it answers from a map and notes the blocks asked for, in order. A block
// that is not in the map acts as a failed read.
class Tag {
 public:
  explicit Tag(std::map<int, uint32_t> records) : m_records(std::move(records)) {}
  BlockReader Reader() {
    // The function captures this, so the Tag has to outlive the reader it hands out.
    return [this](uint8_t block) -> std::optional<uint32_t> {
      // Noted before the lookup, so that failed reads show up in the list too.
      read.push_back(block);
      const auto found = m_records.find(block);
      if (found == m_records.end()) return std::nullopt;
      return found->second;
    };
  }
  std::vector<int> read;

 private:
  std::map<int, uint32_t> m_records;
};

constexpr uint32_t kStart = 1700000000;

TEST(KswReadLogTest, TakesOnlyTheMissingSamplesOfARecord) {
  // Four samples are asked for: three come from block 0x10 and one from 0x11, whose 700 and 800
  // are left over and must be ignored.
  Tag tag({{0x10, Triple(100, 500, 900)}, {0x11, Triple(300, 700, 800)}});
  const auto log = ReadLog(Configuration(kStart, TimerWord(2, 5), LimitsWord(LogMode::kAllValues, 800, 300), 4),
                           tag.Reader());
  ASSERT_TRUE(log);
  ASSERT_EQ(log->samples.size(), 4u);
  EXPECT_EQ(tag.read, (std::vector<int>{0x10, 0x11}));
  // The standby time counts units of 256 seconds, so 2 delays the start by 512 seconds.
  const int64_t first = kStart + 2 * 256;
  // A period of 5 means 10 seconds, as it counts in steps of two. The first sample falls one full
  // period after the start and the fourth at 4 * 10 = 40.
  EXPECT_EQ(log->samples[0].time, first + 10);
  EXPECT_EQ(log->samples[3].time, first + 40);
  EXPECT_FLOAT_EQ(log->samples[0].celsius, 0.0f);
  EXPECT_FLOAT_EQ(log->samples[2].celsius, 40.0f);
  EXPECT_FLOAT_EQ(log->samples[3].celsius, 10.0f);
  EXPECT_EQ(log->period, 5u);
  EXPECT_EQ(log->standby, 2u);
  // The raw limits pass through the same calibration as the samples: 800 gives 700 * 0.05 = 35
  // degrees and 300 gives 200 * 0.05 = 10.
  EXPECT_FLOAT_EQ(log->upperLimit, 35.0f);
  EXPECT_FLOAT_EQ(log->lowerLimit, 10.0f);
  EXPECT_EQ(log->mode, LogMode::kAllValues);
}

TEST(KswReadLogTest, EmptyRecordEndsTheLogAndFailedBlocksAreSkipped) {
  // Block 0x10 is missing and is passed over, 0x11 yields three samples, and the zero word in 0x12
  // ends the log although ten were announced. Block 0x13 holds good data to prove that it is no
  // longer read.
  Tag tag({{0x11, Triple(100, 100, 100)}, {0x12, 0u}, {0x13, Triple(900, 900, 900)}});
  const auto log = ReadLog(Configuration(kStart, TimerWord(0, 1), 0, 10), tag.Reader());
  ASSERT_TRUE(log);
  EXPECT_EQ(log->samples.size(), 3u);
  EXPECT_EQ(tag.read, (std::vector<int>{0x10, 0x11, 0x12}));
}

TEST(KswReadLogTest, SingleSampleRecordsCarryTheirNumberAndMode) {
  // This form keeps the raw value in the low bits and the sample's number from bit 16. The top
  // bits, 3, also tell the logging mode.
  const uint32_t record = 3u << 30 | 41u << 16 | 900u;
  Tag tag({{0x10, record}});
  const auto log = ReadLog(Configuration(kStart, TimerWord(0, 30), 0, 1), tag.Reader());
  ASSERT_TRUE(log);
  ASSERT_EQ(log->samples.size(), 1u);
  // The limits word in the configuration is zero, so this mode can only come from the record.
  EXPECT_EQ(log->mode, LogMode::kExtremumOutOfLimits);
  // The number counts from 0 and the first sample comes one period after the start: number 41 lies
  // 42 periods on, each 30 * 2 = 60 seconds.
  EXPECT_EQ(log->samples[0].time, kStart + 42 * 60);
  EXPECT_FLOAT_EQ(log->samples[0].celsius, 40.0f);
}

TEST(KswReadLogTest, ReadingStopsAtTheLastBlock) {
  Tag tag({});
  EXPECT_FALSE(ReadLog(Configuration(kStart, TimerWord(0, 1), 0, 127), tag.Reader()));
  // Without a single good block the count is never reached, so the end of the block range has to
  // stop the loop: 0x10 to 0xFF makes 240 reads. The block number is a uint8_t and would wrap to 0
  // after 0xFF.
  EXPECT_EQ(tag.read.size(), 0x100u - 0x10u);
  EXPECT_EQ(tag.read.back(), 0xFF);
}

TEST(KswReadLogTest, ManySamplesAreAllRead) {
  std::map<int, uint32_t> records;
  for (int block = 0x10; block <= 0xFF; ++block) records[block] = Triple(500, 500, 500);
  Tag tag(records);
  const auto log = ReadLog(Configuration(kStart, TimerWord(0, 1), 0, 127), tag.Reader());
  ASSERT_TRUE(log);
  EXPECT_EQ(log->samples.size(), 127u);
  // 42 records give 126 samples and the 43rd supplies the last one. Reading stops there although
  // more filled blocks follow.
  EXPECT_EQ(tag.read.size(), 43u);
}

struct BadConfigurationCase {
  const char* name;
  Bytes reply;
};

class KswBadConfigurationTest : public testing::TestWithParam<BadConfigurationCase> {};

TEST_P(KswBadConfigurationTest, GivesAnEmptyLog) {
  Tag tag({{0x10, Triple(1, 2, 3)}});
  EXPECT_FALSE(ReadLog(GetParam().reply, tag.Reader()));
  // An unusable configuration has to be noticed before the first block is read, even though this
  // tag has one to offer.
  EXPECT_TRUE(tag.read.empty());
}

// Gives the reply one byte too few, 33 instead of 34. The argument must not be empty, since
// pop_back needs an element.
Bytes Shortened(Bytes bytes) {
  bytes.pop_back();
  return bytes;
}
Bytes Lengthened(Bytes bytes) {
  bytes.push_back(0);
  return bytes;
}

// The short and long replies announce three samples, so their length alone has to cause the
// refusal.
INSTANTIATE_TEST_SUITE_P(
    Replies, KswBadConfigurationTest,
    testing::Values(BadConfigurationCase{"noSamples", Configuration(kStart, 0, 0, 0)},
                    BadConfigurationCase{"short", Shortened(Configuration(kStart, 0, 0, 3))},
                    BadConfigurationCase{"long", Lengthened(Configuration(kStart, 0, 0, 3))},
                    BadConfigurationCase{"empty", Bytes{}}),
    [](const testing::TestParamInfo<BadConfigurationCase>& info) { return std::string(info.param.name); });

TEST(KswLinesTest, LinesRoundTripThroughLocalTime) {
  const Sample sample{kStart, 21.5f};
  const std::string line = SampleLine(sample);
  // Only the temperature part is compared as text, with its six decimals. Date and time depend on
  // the time zone of the machine, so they are checked by parsing the line back.
  EXPECT_EQ(line.substr(line.size() - 10), ";21.500000");
  const auto back = ParseSampleLine(line);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->time, sample.time);
  EXPECT_FLOAT_EQ(back->celsius, 21.5f);
  // One line lacks the temperature field and the other has a word in its place.
  EXPECT_FALSE(ParseSampleLine("14.11.2023;22:13:20"));
  EXPECT_FALSE(ParseSampleLine("14.11.2023;22:13:20;warm"));
}

}  // namespace
