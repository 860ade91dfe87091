// A KSW VarioSens temperature-logging tag: an ISO 15693 tag of IC
// manufacturer 17h that samples a temperature every period (2-second
// ticks) after a standby delay (256-second ticks) and keeps the samples as
// records in its blocks 10h-FFh.
//
// The reader passes the tag's requests through its "t" command as count,
// option 0Fh, request flags, command code, [manufacturer 17h,] parameters;
// the tag answers 01 00 followed by its data, and stays silent (the reader
// answers "F") to anything else. Custom commands: B0 initialise (ends
// logging, clears the log), B1 limits word, B2 timer word, B4 start time
// (starts logging), B5 configuration (eight words), B6 stop, B9 calibration
// word 05 or 06; the standard Read Single Block (20) reads a record.
//
// Time runs `timeScale` times faster than the wall clock, so that a test
// logs an hour in a second. The temperature follows a sine of one hour
// between 15 and 35 degrees. Log modes: 1 every sample, three per record;
// 2 every sample outside the limits, one per record with its number; 3 the
// extremum of each excursion outside the limits.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "cards/card.h"

namespace sim {

class KswCard : public Card {
 public:
  KswCard(std::vector<uint8_t> uid, double timeScale);

  std::string_view Type() const override { return "ksw"; }
  std::vector<uint8_t> Uid() const override { return uid_; }

  std::optional<std::vector<uint8_t>> Transparent(std::span<const uint8_t> data) override;

  // The record blocks 10h-FFh as 16-byte pieces (four records each).
  int BlockCount() const override;
  std::optional<Block> PeekBlock(int block) const override;

  // The temperature at `seconds` after the start of logging.
  static double TemperatureAt(double seconds);

 private:
  using Clock = std::chrono::steady_clock;
  using Answer = std::optional<std::vector<uint8_t>>;

  Answer Custom(uint8_t command, std::span<const uint8_t> parameters);
  Answer Configuration();
  Answer ReadBlock(uint8_t block);
  void StartLogging(uint32_t startTime);
  // Takes every sample due by now into the records.
  void CatchUp();
  void Store(int number, double celsius);
  int Raw(double celsius) const;
  bool OutsideLimits(int raw) const;
  uint32_t StateWord() const;

  std::vector<uint8_t> uid_;
  double timeScale_;
  uint32_t calibrationA_;
  uint32_t calibrationB_;
  uint32_t limits_ = 0;
  uint32_t timer_ = 0;
  uint32_t startTime_ = 0;
  bool logging_ = false;
  Clock::time_point startedAt_{};
  int taken_ = 0;          // samples measured so far
  int stored_ = 0;         // samples stored in the records
  std::vector<uint32_t> records_;
  std::optional<std::pair<int, int>> excursion_;  // number and raw value of the extremum so far
};

}  // namespace sim
