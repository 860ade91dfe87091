/*
 * Builds the command frames for a temperature logger and turns its memory into a list of dated
 * samples. ReadLog takes the calibration, timer, limits and sample counters from the configuration
 * reply, then fetches log blocks through the caller's readBlock and passes the records to
 * TakeRecord until the expected count is reached, a record ends the log or the blocks run out.
 * SampleLine and ParseSampleLine write and read a sample as a line of text in local time.
 */
#include "core/cards/ksw_logger.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace cards::ksw {

namespace {

constexpr uint8_t kOption = 0x0F;
constexpr uint8_t kRequestFlags = 0x12;
constexpr uint8_t kManufacturer = 0x17;

constexpr uint8_t kInitialise = 0xB0;
constexpr uint8_t kSetLimits = 0xB1;
constexpr uint8_t kSetTimer = 0xB2;
constexpr uint8_t kSetStartTime = 0xB4;
constexpr uint8_t kGetConfiguration = 0xB5;
constexpr uint8_t kStop = 0xB6;
constexpr uint8_t kGetCalibration = 0xB9;
constexpr uint8_t kReadSingleBlock = 0x20;
constexpr uint8_t kCalibrationA = 0x05;
constexpr uint8_t kCalibrationB = 0x06;

constexpr std::array<uint8_t, 2> kAcceptedStatus = {0x01, 0x00};
constexpr size_t kStatusSize = kAcceptedStatus.size();
constexpr size_t kWordSize = 4;

constexpr uint32_t kTenBits = 0x3FF;
constexpr uint32_t kLimitsWritten = 0x04;
constexpr uint32_t kStandbyMask = 0x3FFFF;
constexpr int kPeriodShift = 18;
constexpr uint32_t kSevenBits = 0x7F;
constexpr int kSampleModulus = 128;

constexpr int kStandbyTickSeconds = 256;
constexpr int kPeriodTickSeconds = 2;

// Words of the configuration reply.
constexpr size_t kWordCalibrationA = 0;
constexpr size_t kWordCalibrationB = 1;
constexpr size_t kWordStartTime = 3;
constexpr size_t kWordTimer = 4;
constexpr size_t kWordLimits = 5;
constexpr size_t kWordState = 6;

constexpr int kLastLogBlock = 0xFF;

Bytes Frame(uint8_t command, std::span<const uint8_t> parameters) {
  Bytes frame{0, kOption, kRequestFlags, command, kManufacturer};
  frame.insert(frame.end(), parameters.begin(), parameters.end());
  // The count leaves out itself and the option byte: a frame with one parameter has six bytes and
  // a count of 4.
  frame[0] = static_cast<uint8_t>(frame.size() - 2);
  return frame;
}

Bytes WordFrame(uint8_t command, uint32_t word) {
  // Words travel least significant byte first, the order WordAt reads.
  const std::array<uint8_t, 4> bytes = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                                        static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
  return Frame(command, bytes);
}

uint32_t Bits(uint32_t word, int from, uint32_t mask) { return (word >> from) & mask; }

int SignedTenths(uint32_t magnitude, bool negative) {
  return negative ? -static_cast<int>(magnitude) : static_cast<int>(magnitude);
}

// The samples one record adds to the log; false when it ends the log.
bool TakeRecord(uint32_t record, int count, const Calibration& calibration, int64_t firstTime, Log& log) {
  // The top two bits tell the record type: 0 ends the log, 1 holds up to three ten-bit samples, 2
  // and 3 hold one sample with its own number.
  const uint32_t kind = record >> 30;
  if (kind == 0) return false;
  // Samples are numbered from 1, so the first lies one period after firstTime; with a period of
  // 30, number 2 lies 120 seconds after it.
  auto timeOf = [&](int number) { return firstTime + static_cast<int64_t>(number) * log.period * kPeriodTickSeconds; };
  if (kind == 1) {
    log.mode = LogMode::kAllValues;
    for (int part = 0; part < 3 && static_cast<int>(log.samples.size()) < count; ++part) {
      const int number = static_cast<int>(log.samples.size()) + 1;
      log.samples.push_back({timeOf(number), RawToCelsius(calibration, static_cast<int>(Bits(record, 10 * part, kTenBits)))});
    }
    return true;
  }
  log.mode = static_cast<LogMode>(kind);
  const int number = static_cast<int>(Bits(record, 16, 0x3FFF)) + 1;
  log.samples.push_back({timeOf(number), RawToCelsius(calibration, static_cast<int>(Bits(record, 0, kTenBits)))});
  return true;
}

}  // namespace

Bytes InitialiseFrame() { return Frame(kInitialise, std::array<uint8_t, 1>{0x00}); }
Bytes LimitsFrame(uint32_t limitsWord) { return WordFrame(kSetLimits, limitsWord); }
Bytes TimerFrame(uint32_t timerWord) { return WordFrame(kSetTimer, timerWord); }
Bytes StartTimeFrame(uint32_t startTime) { return WordFrame(kSetStartTime, startTime); }
Bytes ConfigurationFrame() { return Frame(kGetConfiguration, {}); }
Bytes StopFrame() { return Frame(kStop, {}); }
Bytes CalibrationAFrame() { return Frame(kGetCalibration, std::array<uint8_t, 1>{kCalibrationA}); }
Bytes CalibrationBFrame() { return Frame(kGetCalibration, std::array<uint8_t, 1>{kCalibrationB}); }

// The standard Read Single Block carries no manufacturer code.
Bytes ReadBlockFrame(uint8_t block) { return {0x03, kOption, kRequestFlags, kReadSingleBlock, block}; }

bool Accepted(std::span<const uint8_t> reply) {
  return reply.size() >= kStatusSize && reply[0] == kAcceptedStatus[0] && reply[1] == kAcceptedStatus[1];
}

// Does no range check: offset + 4 must not exceed the size, so the callers here test the reply's
// length first.
uint32_t WordAt(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

std::optional<uint32_t> WordOfReply(std::span<const uint8_t> reply) {
  if (reply.size() != kStatusSize + kWordSize || !Accepted(reply)) return std::nullopt;
  return WordAt(reply, kStatusSize);
}

std::optional<Calibration> DecodeCalibration(uint32_t wordA, uint32_t wordB) {
  const bool t2Negative = Bits(wordA, 20, 1) != 0;
  const Calibration calibration{SignedTenths(Bits(wordA, 0, kTenBits), Bits(wordA, 10, 1) != 0),
                                SignedTenths(Bits(wordA, 11, kTenBits), t2Negative),
                                static_cast<int>(Bits(wordA, 22, kTenBits)), static_cast<int>(Bits(wordB, 20, kTenBits))};
  // A line needs two distinct points: equal r values would make the divisor in RawToCelsius zero,
  // equal t values the one in CelsiusToRaw.
  if (calibration.t1 == calibration.t2 || calibration.r1 == calibration.r2) return std::nullopt;
  return calibration;
}

// Follows the straight line through (r1, t1) and (r2, t2), with t in tenths of a degree, hence the
// factor 10. With t1 = 0, t2 = 500, r1 = 100 and r2 = 600, a raw value of 350 gives 25.0.
float RawToCelsius(const Calibration& c, int raw) {
  const double numerator = static_cast<double>(raw) * (c.t2 - c.t1) + static_cast<double>(c.t1) * c.r2 -
                           static_cast<double>(c.t2) * c.r1;
  return static_cast<float>(numerator / ((static_cast<double>(c.r2) - c.r1) * 10.0));
}

int CelsiusToRaw(const Calibration& c, float celsius) {
  const double numerator = 10.0 * celsius * (c.r2 - c.r1) - static_cast<double>(c.r2) * c.t1 +
                           static_cast<double>(c.r1) * c.t2;
  // Cuts off the fraction instead of rounding: in the example of RawToCelsius, 25.07 degrees gives
  // 350.7 and so 350.
  return static_cast<int>(std::trunc(numerator / (static_cast<double>(c.t2) - c.t1)));
}

uint32_t LimitsWord(LogMode mode, int rawUpper, int rawLower) {
  // The raw limits must fit in ten bits; the masks keep each limit out of its neighbour's field
  // but do not clamp.
  return static_cast<uint32_t>(mode) | kLimitsWritten | (static_cast<uint32_t>(rawUpper) & kTenBits) << 10 |
         (static_cast<uint32_t>(rawLower) & kTenBits) << 20;
}

// Standby takes the low 18 bits and the period the 14 above, so 2 and 30 give 0x780002.
uint32_t TimerWord(uint32_t standby, uint32_t period) { return (standby & kStandbyMask) | period << kPeriodShift; }

int SampleCount(uint32_t stateWord) {
  const int written = static_cast<int>(Bits(stateWord, 18, kSevenBits));
  const int read = static_cast<int>(Bits(stateWord, 8, kSevenBits));
  // The counters wrap after 127 and C++ keeps the sign of a remainder, so the modulus is added
  // back: 5 written and 120 read give -115 and then 13. Equal counters mean no samples.
  return ((written - read) % kSampleModulus + kSampleModulus) % kSampleModulus;
}

std::optional<Log> ReadLog(std::span<const uint8_t> configurationReply, const BlockReader& readBlock) {
  if (configurationReply.size() != kConfigurationReplySize || !Accepted(configurationReply)) return std::nullopt;
  auto word = [&](size_t index) { return WordAt(configurationReply, kStatusSize + kWordSize * index); };
  const auto calibration = DecodeCalibration(word(kWordCalibrationA), word(kWordCalibrationB));
  const int count = SampleCount(word(kWordState));
  if (!calibration || count == 0) return std::nullopt;
  Log log;
  const uint32_t timer = word(kWordTimer);
  log.standby = timer & kStandbyMask;
  log.period = timer >> kPeriodShift;
  const uint32_t limits = word(kWordLimits);
  log.upperLimit = RawToCelsius(*calibration, static_cast<int>(Bits(limits, 10, kTenBits)));
  log.lowerLimit = RawToCelsius(*calibration, static_cast<int>(Bits(limits, 20, kTenBits)));
  // Summed in 64 bits, because start time plus standby can exceed 32.
  const int64_t firstTime = static_cast<int64_t>(word(kWordStartTime)) + static_cast<int64_t>(log.standby) * kStandbyTickSeconds;
  // block is an int, since a uint8_t would wrap from 0xFF to 0 and never fail the upper bound.
  for (int block = kFirstLogBlock; block <= kLastLogBlock && static_cast<int>(log.samples.size()) < count; ++block) {
    const std::optional<uint32_t> record = readBlock(static_cast<uint8_t>(block));
    if (!record) continue;
    if (!TakeRecord(*record, count, *calibration, firstTime, log)) break;
  }
  if (log.samples.empty()) return std::nullopt;
  return log;
}

std::string SampleLine(const Sample& sample) {
  const std::time_t time = static_cast<std::time_t>(sample.time);
  std::tm local{};
  localtime_r(&time, &local);
  std::array<char, 32> stamp{};
  std::strftime(stamp.data(), stamp.size(), "%d.%m.%Y;%H:%M:%S", &local);
  std::array<char, 96> line{};
  std::snprintf(line.data(), line.size(), "%s;%f", stamp.data(), static_cast<double>(sample.celsius));
  return line.data();
}

std::optional<Sample> ParseSampleLine(const std::string& line) {
  std::tm local{};
  char rest[64] = {};
  if (std::sscanf(line.c_str(), "%d.%d.%d;%d:%d:%d;%63s", &local.tm_mday, &local.tm_mon, &local.tm_year,
                  &local.tm_hour, &local.tm_min, &local.tm_sec, rest) != 7) {
    return std::nullopt;
  }
  char* end = nullptr;
  const float celsius = std::strtof(rest, &end);
  // end shows how far the number went, so text such as "25.0x" is refused.
  if (end == rest || *end != '\0') return std::nullopt;
  local.tm_mon -= 1;
  local.tm_year -= 1900;
  // -1 lets mktime find out whether summer time applied, which the line does not record.
  local.tm_isdst = -1;
  return Sample{static_cast<int64_t>(std::mktime(&local)), celsius};
}

}  // namespace cards::ksw
