// The serial channel: one opened serial connection with the state the
// protocol layer needs (protocol, rate, reply time-out, receive state, trace
// and response timing).
#pragma once

#include "channel/stopwatch.h"

#include <array>
#include <cstdint>
#include <string>

// The seven supported baud rates in probing order, each with the time-out of
// the station scan at that rate.
struct RateEntry {
  int32_t baudRate;
  int32_t stationScanTimeoutMs;
};
inline constexpr std::array<RateEntry, 7> kRateTable{{
    {9600, 2050}, {115200, 140}, {460800, 40}, {57600, 370}, {19200, 1050}, {38400, 510}, {230400, 70},
}};

// The rate itself when supported, else 9600.
int32_t SupportedRateOr9600(int32_t baudRate);
// Station-scan time-out of a rate (the 9600 value for an unknown rate).
int32_t StationScanTimeout(int32_t baudRate);

// The library-wide default reply time-out for channels opened later.
int32_t DefaultReplyTimeout();
void SetDefaultReplyTimeout(int32_t timeoutMs);

inline constexpr int kReceiveBufferSize = 1027;
inline constexpr int kMaxReplyLineLength = 1024;
inline constexpr int kTraceCapacity = 2048;
inline constexpr uint8_t kNoStatusByte = 255;

class CCommClass {
 public:
  virtual ~CCommClass() = default;

  virtual bool Open(const std::string& portName) = 0;
  virtual int Close() = 0;
  virtual int Write(const uint8_t* bytes, int count) = 0;
  virtual void Read(int maxCount, uint8_t* buffer, int* countRead) = 0;
  virtual void Resync(int32_t budgetMs) = 0;
  virtual void SetReadTimeout(int32_t waitMs) = 0;

  // Binary reply assembler.
  uint8_t binaryState = 0;
  uint8_t lastStartByte = 2;
  uint32_t remainingLength = 0;
  uint8_t runningCheck = 0;
  std::array<uint8_t, kReceiveBufferSize> receiveBuffer{};
  int32_t receiveLength = 0;

  std::string portName;
  int32_t replyTimeoutMs = DefaultReplyTimeout();
  int32_t baudRate = 9600;
  uint8_t protocol = 0;
  uint8_t statusByteFlag = 0;
  uint8_t lastStatusByte = kNoStatusByte;

  uint8_t timingPending = 0;
  uint8_t timingArmed = 0;
  Stopwatch stopwatch;
  double responseTimeMs = 0;
  double transmissionTimeMs = 0;

  std::string traceText;
  uint8_t traceOn = 0;
};
