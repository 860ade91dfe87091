// KSW VarioSens temperature-logging tags (ISO 15693, manufacturer 17h):
// the frames the reader passes to the tag, the tag's 32-bit words (least
// significant byte first) and the decoding of its log into time-stamped
// temperatures.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cards::ksw {

using Bytes = std::vector<uint8_t>;

// --- Frames of "transfer data": count, 0F, then the ISO 15693 request
// (flags 12, command code, manufacturer 17, parameters). ---
Bytes InitialiseFrame();
Bytes LimitsFrame(uint32_t limitsWord);
Bytes TimerFrame(uint32_t timerWord);
Bytes StartTimeFrame(uint32_t startTime);
Bytes ConfigurationFrame();
Bytes StopFrame();
Bytes CalibrationAFrame();
Bytes CalibrationBFrame();
Bytes ReadBlockFrame(uint8_t block);

// A tag reply is accepted when it begins with 01 00; its data follow.
bool Accepted(std::span<const uint8_t> reply);
// The word of a reply of exactly two status bytes and four data bytes.
std::optional<uint32_t> WordOfReply(std::span<const uint8_t> reply);
uint32_t WordAt(std::span<const uint8_t> bytes, size_t offset);

// --- Calibration: two points (temperature in tenths of a degree, raw). ---
struct Calibration {
  int t1 = 0;
  int t2 = 0;
  int r1 = 0;
  int r2 = 0;
};
// Empty when the two points coincide in temperature or raw value: no
// conversion exists then.
std::optional<Calibration> DecodeCalibration(uint32_t wordA, uint32_t wordB);
float RawToCelsius(const Calibration& calibration, int raw);
int CelsiusToRaw(const Calibration& calibration, float celsius);

enum class LogMode : uint8_t { kAllValues = 1, kOutOfLimits = 2, kExtremumOutOfLimits = 3 };

uint32_t LimitsWord(LogMode mode, int rawUpper, int rawLower);
uint32_t TimerWord(uint32_t standby, uint32_t period);
// Stored samples: (bits 18-24 - bits 8-14) modulo 128.
int SampleCount(uint32_t stateWord);

// --- The log ---
struct Sample {
  int64_t time = 0;  // seconds since 1 January 1970
  float celsius = 0;
};

struct Log {
  std::vector<Sample> samples;
  LogMode mode = LogMode::kAllValues;
  uint32_t period = 0;
  uint32_t standby = 0;
  float lowerLimit = 0;
  float upperLimit = 0;
};

inline constexpr size_t kConfigurationReplySize = 34;
inline constexpr uint8_t kFirstLogBlock = 0x10;

// Reads one block of the tag's log: its record word, empty when the block
// could not be read (it is skipped).
using BlockReader = std::function<std::optional<uint32_t>(uint8_t block)>;

// The log from the configuration reply (status bytes and eight words) and
// the log blocks from 10h upward, read until the stored number of samples
// is reached, an empty record ends the log or the blocks end at FFh.
// Empty when the configuration reply has the wrong size, the calibration is
// unusable or no sample is stored.
std::optional<Log> ReadLog(std::span<const uint8_t> configurationReply, const BlockReader& readBlock);

// One line of the log: local date and time "%d.%m.%Y;%H:%M:%S", ";" and the
// temperature "%f".
std::string SampleLine(const Sample& sample);
// A line read back; empty when it is not such a line.
std::optional<Sample> ParseSampleLine(const std::string& line);

}  // namespace cards::ksw
