// The baud rates that serial readers run at: the one table of them.
//
// Listed in the order of their code in the readers' baud-rate registers
// (code 0 = 9600 ... 6 = 460800). Detection probes them in its own order
// (probe rank 0 first, so the commonest rates come early) and scans for
// station IDs with a time-out long enough for the slowest reply at the rate.
#pragma once

#include <array>
#include <cstdint>

struct ReaderBaudRate {
  int32_t baudRate;
  int probeRank;
  int32_t stationScanTimeoutMs;
};

inline constexpr std::array<ReaderBaudRate, 7> kReaderBaudRates{{
    {9600, 0, 2050},
    {19200, 4, 1050},
    {38400, 5, 510},
    {57600, 3, 370},
    {115200, 1, 140},
    {230400, 6, 70},
    {460800, 2, 40},
}};

// The register code of a rate; -1 for a rate readers do not run at.
constexpr int ReaderBaudCode(int32_t baudRate) {
  for (size_t code = 0; code < kReaderBaudRates.size(); ++code) {
    if (kReaderBaudRates[code].baudRate == baudRate) return static_cast<int>(code);
  }
  return -1;
}
