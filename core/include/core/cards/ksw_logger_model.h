// KswLogger: the one program-wide model of a KSW temperature logger. It
// holds the handles of the open serial reader (connection management hands
// them over after every open) and the logging parameters, and runs the tag
// exchanges: programming and starting the logging, stopping it and reading
// the log. Each sequence runs in exchange mode and restores the channel's
// receive mode afterwards.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

#include "core/cards/ksw_logger.h"

class CCommClass;
class CReaderClass;

class KswLogger {
 public:
  void SetHandles(CCommClass* channel, CReaderClass* reader);
  bool HasHandles() const { return m_channel != nullptr && m_reader != nullptr; }

  float LowerLimit() const { return m_lowerLimit; }
  float UpperLimit() const { return m_upperLimit; }
  cards::ksw::LogMode Mode() const { return m_mode; }
  uint32_t Period() const { return m_period; }
  uint32_t Standby() const { return m_standby; }
  void SetLowerLimit(float celsius) { m_lowerLimit = celsius; }
  void SetUpperLimit(float celsius) { m_upperLimit = celsius; }
  void SetMode(cards::ksw::LogMode mode) { m_mode = mode; }
  // Stored as the absolute value.
  void SetPeriod(int32_t ticks);
  void SetStandby(uint32_t ticks) { m_standby = ticks; }

  // "select": a card is present when a reply came that is not "N".
  bool SelectCard() const;
  // Initialises the tag, reads its calibration, writes limits and timer and
  // sets the start time `now`; false as soon as a step fails.
  bool StartLogging(std::time_t now) const;
  bool StopLogging() const;
  // The log with its samples; empty when the tag gives none. Takes over the
  // log's mode, period, standby and limits.
  std::optional<cards::ksw::Log> Retrieve();

 private:
  // Sends one frame of "transfer data" and gives the reply's bytes.
  std::optional<cards::ksw::Bytes> Transfer(const cards::ksw::Bytes& frame) const;
  bool TransferAccepted(const cards::ksw::Bytes& frame) const;
  std::optional<cards::ksw::Calibration> ReadCalibration() const;
  bool Ascii() const;

  CCommClass* m_channel = nullptr;
  CReaderClass* m_reader = nullptr;
  float m_lowerLimit = 20.0f;
  float m_upperLimit = 30.0f;
  cards::ksw::LogMode m_mode = cards::ksw::LogMode::kAllValues;
  uint32_t m_period = 1;
  uint32_t m_standby = 0;
};

// The program's one logger, which connection management hands the handles
// of every opened serial reader.
KswLogger& TheKswLogger();
