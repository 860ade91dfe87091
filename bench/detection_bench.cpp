// Detection time against the protocol's own floor of waits: ReaderOpenPort
// with detection (flags 2, as the desktop program tries first) finds a
// simulated reader at each of the seven rates, in either protocol.
//
// The floor is the sum of the waits the detection cannot avoid, taken from
// the documented time-outs and the read time-out rule of the serial channel
// (a read of n bytes with a wait w may take w + 2 ms x n for its first byte
// and ends 50 ms after the last byte that came):
//   - Flush(10) when the port opens: a 50-byte read with a 1 ms wait
//     (1 + 2 x 50 ms) and a 10-byte read with 1 ms (1 + 2 x 10 ms);
//   - the reply discarded after opening: 300 ms reply time-out + 2 ms;
//   - every rate and protocol probed before the reader's: a Resync that
//     finds a silent line (slice 300/10 ms + 2 ms x 50 bytes) and the "pr"
//     probe's 100 ms wait for a reply (+ 2 ms x 1 byte);
//   - at the reader's rate and protocol: the Resync read that ends 50 ms
//     after the reader's "?" reply.
// Target: at most 1.1 times the floor.
#include "readerlib/reader.h"
#include "sim_process.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTarget = 1.1;

constexpr int kReplyTimeoutMs = 300;
constexpr int kMsPerRequestedByte = 2;
constexpr int kIntervalMs = 50;
constexpr int kResyncReadBytes = 50;
constexpr int kProbeWaitMs = 100;
constexpr int kOpenFlushMs = (1 + kMsPerRequestedByte * 50) + (1 + kMsPerRequestedByte * 10);
constexpr int kDiscardMs = kReplyTimeoutMs + kMsPerRequestedByte;
constexpr int kSilentResyncMs = kReplyTimeoutMs / 10 + kMsPerRequestedByte * kResyncReadBytes;
constexpr int kSilentProbeMs = kProbeWaitMs + kMsPerRequestedByte;
constexpr int kAnsweredResyncMs = kIntervalMs;

// The seven rates in probing order.
constexpr std::array<int, 7> kProbeOrder{9600, 115200, 460800, 57600, 19200, 38400, 230400};

double FloorMs(size_t ratePosition, bool binary) {
  const size_t silentProbes = 2 * ratePosition + (binary ? 1 : 0);
  return kOpenFlushMs + kDiscardMs + static_cast<double>(silentProbes) * (kSilentResyncMs + kSilentProbeMs) + kAnsweredResyncMs;
}

double DetectMs(int baudRate, bool binary) {
  simtest::SimProcess sim({"--reader", "family=polyvant-1.1,auto-start=off,baud=" + std::to_string(baudRate) +
                                           ",protocol=" + (binary ? "binary" : "ascii")});
  const ReaderPortSettings settings{9600, kProtocolAscii};
  const auto start = Clock::now();
  CCommClass* channel = ReaderOpenPort(sim.port().c_str(), kOpenDetectWithPortRead, &settings);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const bool found = channel != nullptr && ReaderGetBaudRate(channel) == baudRate &&
                     ReaderGetProtocol(channel) == (binary ? kProtocolBinary : kProtocolAscii);
  if (channel != nullptr) ReaderClosePort(channel);
  return found ? ms : -1;
}

}  // namespace

int main() {
  std::printf("%8s %8s %12s %12s %7s %7s\n", "baud", "protocol", "detection", "floor", "ratio", "target");
  for (size_t position = 0; position < kProbeOrder.size(); ++position) {
    for (const bool binary : {false, true}) {
      const int baudRate = kProbeOrder[position];
      const double measured = DetectMs(baudRate, binary);
      const double floor = FloorMs(position, binary);
      if (measured < 0) {
        std::printf("%8d %8s   not found\n", baudRate, binary ? "binary" : "ascii");
        continue;
      }
      const double ratio = measured / floor;
      std::printf("%8d %8s %9.1f ms %9.1f ms %7.3f %7s\n", baudRate, binary ? "binary" : "ascii", measured, floor,
                  ratio, ratio <= kTarget ? "<= 1.1" : "MISSED");
    }
  }
  return 0;
}
