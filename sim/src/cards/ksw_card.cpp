/*
 * Simulates a temperature logger without a running timer: samples are computed only when a command
 * needs them. Transparent checks the request's framing and sends it to ReadBlock or Custom. A
 * start time command resets the log and notes the clock; later reads, configuration queries and
 * the stop call CatchUp, which works out the samples due since then and passes each to Store.
 * Store packs them into records_ as the mode in the limits word demands, using the period from the
 * timer word. Limits and timer are therefore normally set before the start.
 */
#include "cards/ksw_card.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {

namespace {

constexpr uint8_t kOption = 0x0F;
constexpr uint8_t kManufacturer = 0x17;
constexpr uint8_t kReadSingleBlock = 0x20;

constexpr uint8_t kInitialise = 0xB0;
constexpr uint8_t kSetLimits = 0xB1;
constexpr uint8_t kSetTimer = 0xB2;
constexpr uint8_t kSetStartTime = 0xB4;
constexpr uint8_t kGetConfiguration = 0xB5;
constexpr uint8_t kStop = 0xB6;
constexpr uint8_t kGetCalibration = 0xB9;

constexpr int kFirstRecordBlock = 0x10;
constexpr int kLastRecordBlock = 0xFF;
constexpr int kRecordCount = kLastRecordBlock - kFirstRecordBlock + 1;
// The state word counts samples modulo 128: the tag stops storing at 127.
constexpr int kMaxSamples = 127;

// Calibration of this tag: 0.0 degrees at raw 200, 50.0 degrees at raw 800.
constexpr int kT1 = 0;
constexpr int kT2 = 500;
constexpr int kR1 = 200;
constexpr int kR2 = 800;

constexpr double kMeanCelsius = 25.0;
constexpr double kSwingCelsius = 10.0;
constexpr double kCycleSeconds = 3600.0;

constexpr uint32_t kTenBits = 0x3FF;

// Each word goes out least significant byte first, the order WordOf reads: 40000000h becomes 00 00
// 00 40 after the 01 00 head.
std::vector<uint8_t> Ok(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> answer{0x01, 0x00};
  for (const uint32_t word : words) {
    for (int shift = 0; shift < 32; shift += 8) answer.push_back(static_cast<uint8_t>(word >> shift));
  }
  return answer;
}

uint32_t WordOf(std::span<const uint8_t> bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

// Calibration word A packs T1 from bit 0, T2 from bit 11 and R1 from bit 22; word B holds R2 from
// bit 20. Temperatures are in tenths of a degree, so 500 stands for 50.0.
KswCard::KswCard(std::vector<uint8_t> uid, double timeScale)
    : uid_(std::move(uid)),
      timeScale_(timeScale),
      calibrationA_(static_cast<uint32_t>(kT1) | static_cast<uint32_t>(kT2) << 11 | static_cast<uint32_t>(kR1) << 22),
      calibrationB_(static_cast<uint32_t>(kR2) << 20) {}

// Depends on nothing but the time, so a test can compute the expected value: 25 degrees at 0 s, 35
// at 900 s, 15 at 2700 s.
double KswCard::TemperatureAt(double seconds) {
  return kMeanCelsius + kSwingCelsius * std::sin(2 * std::numbers::pi * seconds / kCycleSeconds);
}

// The count leaves out itself and the option byte. A configuration request has flags, B5h and 17h
// after them, so its count is 3 in 5 bytes.
std::optional<std::vector<uint8_t>> KswCard::Transparent(std::span<const uint8_t> data) {
  // count, option, flags, command, ...
  if (data.size() < 4 || data[0] != data.size() - 2 || data[1] != kOption) return std::nullopt;
  const uint8_t command = data[3];
  if (command == kReadSingleBlock) return data.size() == 5 ? ReadBlock(data[4]) : std::nullopt;
  if (data.size() < 5 || data[4] != kManufacturer) return std::nullopt;
  return Custom(command, data.subspan(5));
}

KswCard::Answer KswCard::Custom(uint8_t command, std::span<const uint8_t> parameters) {
  const bool withWord = parameters.size() == 4;
  switch (command) {
    case kInitialise:
      if (parameters.size() != 1) return std::nullopt;
      logging_ = false;
      records_.clear();
      taken_ = stored_ = 0;
      excursion_.reset();
      return Ok({});
    case kSetLimits:
      if (!withWord) return std::nullopt;
      limits_ = WordOf(parameters);
      return Ok({});
    case kSetTimer:
      if (!withWord) return std::nullopt;
      timer_ = WordOf(parameters);
      return Ok({});
    case kSetStartTime:
      if (!withWord) return std::nullopt;
      StartLogging(WordOf(parameters));
      return Ok({});
    case kGetConfiguration:
      return parameters.empty() ? Configuration() : std::nullopt;
    case kStop:
      if (!parameters.empty()) return std::nullopt;
      // Must run before logging_ is cleared, since CatchUp does nothing once logging has ended and
      // the samples due until now would be lost.
      CatchUp();
      logging_ = false;
      return Ok({});
    case kGetCalibration:
      if (parameters.size() != 1 || (parameters[0] != 0x05 && parameters[0] != 0x06)) return std::nullopt;
      return Ok({parameters[0] == 0x05 ? calibrationA_ : calibrationB_});
    default:
      return std::nullopt;
  }
}

void KswCard::StartLogging(uint32_t startTime) {
  startTime_ = startTime;
  startedAt_ = Clock::now();
  logging_ = true;
  records_.clear();
  taken_ = stored_ = 0;
  excursion_.reset();
}

KswCard::Answer KswCard::Configuration() {
  CatchUp();
  return Ok({calibrationA_, calibrationB_, 0, startTime_, timer_, limits_, StateWord(), 0});
}

KswCard::Answer KswCard::ReadBlock(uint8_t block) {
  CatchUp();
  // Blocks below 10h, and record blocks not yet written, read as a zero word rather than failing.
  const int index = block - kFirstRecordBlock;
  if (index < 0) return Ok({0});
  return Ok({index < static_cast<int>(records_.size()) ? records_[static_cast<size_t>(index)] : 0u});
}

// Writes pointer in bits 18-24, read pointer (always 0) in bits 8-14.
uint32_t KswCard::StateWord() const { return static_cast<uint32_t>(stored_ & 0x7F) << 18; }

// Straight line through the two calibration points, with celsius scaled to tenths: 25 degrees
// gives (150000 + 100000) / 500 = 500.
int KswCard::Raw(double celsius) const {
  return static_cast<int>(std::lround((10 * celsius * (kR2 - kR1) - kR2 * kT1 + kR1 * kT2) / (kT2 - kT1)));
}

// The limits word holds the upper limit in bits 10-19 and the lower in bits 20-29. A raw value
// equal to a limit counts as inside.
bool KswCard::OutsideLimits(int raw) const {
  const int upper = static_cast<int>((limits_ >> 10) & kTenBits);
  const int lower = static_cast<int>((limits_ >> 20) & kTenBits);
  return raw > upper || raw < lower;
}

void KswCard::CatchUp() {
  if (!logging_) return;
  const double elapsed = std::chrono::duration<double>(Clock::now() - startedAt_).count() * timeScale_;
  // The timer word has the standby in its low 18 bits and the period above them. With standby 1
  // and period 30, the first sample falls at 256 + 60 = 316 s.
  const double standby = static_cast<double>(timer_ & 0x3FFFF) * 256;
  const double period = static_cast<double>(timer_ >> 18) * 2;
  // With a period of 0 each sample would be due at the same moment, so nothing is logged.
  if (period <= 0) return;
  while (stored_ < kMaxSamples && static_cast<int>(records_.size()) <= kRecordCount) {
    const int number = taken_ + 1;
    const double at = standby + number * period;
    if (at > elapsed) break;
    // Counts each sample taken, stored or not, so that the next call resumes after it and record
    // numbers follow the time.
    ++taken_;
    Store(number, TemperatureAt(at));
  }
}

void KswCard::Store(int number, double celsius) {
  // Each record format gives the raw value 10 bits; a value beyond them would spill into the
  // neighbouring field.
  const int raw = std::clamp(Raw(celsius), 0, static_cast<int>(kTenBits));
  const uint32_t mode = limits_ & 0x03;
  if (mode == 2 || mode == 3) {
    const bool outside = OutsideLimits(raw);
    if (mode == 2 && outside && static_cast<int>(records_.size()) < kRecordCount) {
      // Sample 5 with raw 620 becomes 8004026Ch: mode 2 in the top bits, the number counted from
      // 0, then the raw value.
      records_.push_back(2u << 30 | static_cast<uint32_t>(number - 1) << 16 | static_cast<uint32_t>(raw));
      ++stored_;
    }
    if (mode == 3) {
      // The extremum is the sample farthest from the middle of the limits. With limits 400 and
      // 600, raw 620 (distance 120) replaces 610; at equal distance the earlier sample stays.
      const int middle = static_cast<int>(((limits_ >> 10) & kTenBits) + ((limits_ >> 20) & kTenBits)) / 2;
      if (outside && (!excursion_ || std::abs(raw - middle) > std::abs(excursion_->second - middle))) {
        excursion_ = std::pair{number, raw};
      }
      // An excursion becomes a record only at the first sample back inside the limits; until then
      // it is held in excursion_.
      if (!outside && excursion_ && static_cast<int>(records_.size()) < kRecordCount) {
        records_.push_back(3u << 30 | static_cast<uint32_t>(excursion_->first - 1) << 16 |
                           static_cast<uint32_t>(excursion_->second));
        ++stored_;
        excursion_.reset();
      }
    }
    return;
  }
  // Three samples share a record, at bits 0, 10 and 20. The first of each three opens a new record
  // with mode 1 in its top bits, so four samples take two records.
  const int slot = stored_ % 3;
  if (slot == 0) {
    if (static_cast<int>(records_.size()) >= kRecordCount) return;
    records_.push_back(1u << 30);
  }
  records_.back() |= static_cast<uint32_t>(raw) << (10 * slot);
  ++stored_;
}

int KswCard::BlockCount() const { return kRecordCount / 4; }

std::optional<Block> KswCard::PeekBlock(int block) const {
  if (block < 0 || block >= BlockCount()) return std::nullopt;
  Block data{};
  for (int i = 0; i < 4; ++i) {
    // Piece 1 starts at record 4, which is the tag's block 14h. The log is shown as of the last
    // CatchUp, since this const method takes no samples.
    const size_t index = static_cast<size_t>(block * 4 + i);
    const uint32_t record = index < records_.size() ? records_[index] : 0;
    for (int byte = 0; byte < 4; ++byte) data[static_cast<size_t>(i * 4 + byte)] = static_cast<uint8_t>(record >> (8 * byte));
  }
  return data;
}

}  // namespace sim
