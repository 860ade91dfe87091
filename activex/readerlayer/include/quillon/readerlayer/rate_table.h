// The control's line settings: the seven rates in probing order with their
// station-scan time-outs, and the default reply time-out.
#pragma once

#include <array>
#include <cstdint>

namespace quillon {

struct RateEntry {
  int32_t baudRate;
  int32_t stationScanTimeoutMs;
};

inline constexpr std::array<RateEntry, 7> kControlRates{{
    {9600, 2050}, {115200, 140}, {460800, 40}, {57600, 370}, {19200, 1050}, {38400, 510}, {230400, 70},
}};

inline constexpr int32_t kDefaultReplyTimeoutMs = 300;

constexpr bool IsSupportedRate(int32_t baudRate) {
  for (const RateEntry& entry : kControlRates) {
    if (entry.baudRate == baudRate) return true;
  }
  return false;
}

// The station-scan time-out of a rate; that of 9600 for a rate outside the table.
constexpr int32_t StationScanTimeout(int32_t baudRate) {
  for (const RateEntry& entry : kControlRates) {
    if (entry.baudRate == baudRate) return entry.stationScanTimeoutMs;
  }
  return kControlRates.front().stationScanTimeoutMs;
}

}  // namespace quillon
