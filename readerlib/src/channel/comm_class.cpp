#include "channel/comm_class.h"

#include <algorithm>

namespace {

// Reply time-out given to channels opened later; library-wide by design.
int32_t defaultReplyTimeoutMs = 300;

const RateEntry* FindRate(int32_t baudRate) {
  const auto it = std::find_if(kRateTable.begin(), kRateTable.end(),
                               [baudRate](const RateEntry& entry) { return entry.baudRate == baudRate; });
  return it == kRateTable.end() ? nullptr : &*it;
}

}  // namespace

int32_t SupportedRateOr9600(int32_t baudRate) {
  return FindRate(baudRate) != nullptr ? baudRate : 9600;
}

int32_t StationScanTimeout(int32_t baudRate) {
  const RateEntry* entry = FindRate(baudRate);
  return entry != nullptr ? entry->stationScanTimeoutMs : kRateTable.front().stationScanTimeoutMs;
}

int32_t DefaultReplyTimeout() { return defaultReplyTimeoutMs; }

void SetDefaultReplyTimeout(int32_t timeoutMs) { defaultReplyTimeoutMs = timeoutMs; }
