// Firmware transfer time against the line's capacity: a simulated
// bootloader with line timing (both directions take length x 10 bits / baud)
// takes a whole image at 115200 and 460800 baud. The capacity time is what
// the frames and their answers need on the line alone; the figure is the
// share of the measured time that the line was busy. Target: at least 0.9.
#include "readerlib/binary_frame.h"
#include "readerlib/internal/firmware_image.h"
#include "readerlib/reader.h"
#include "sim_process.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

using readerlib::BuildFirmwareImage;
using readerlib::FirmwareKey;
using readerlib::FirmwareKeyFromPassword;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrames = 120;
constexpr int kFrameData = 249;  // data bytes of one bootloader frame
constexpr int kBitsPerByte = 10;
constexpr double kTarget = 0.9;

struct Transfer {
  int baudRate;
  int frames;          // frames timed (the first, with the version request, is not)
  double measuredMs;
  double capacityMs;
  double hostCpuMs;  // the program's own processor time for the timed frames
};

// Bytes on the line for one frame and its "W" answer.
int LineBytesPerFrame() {
  const std::vector<uint8_t> payload(kFrameData + 1, 0);  // count byte and data
  const std::vector<uint8_t> written{'W'};
  return static_cast<int>(EncodeBinaryFrame(kBroadcastStation, payload).size() + EncodeBinaryFrame(0, written).size());
}

Transfer Measure(int baudRate) {
  simtest::SimProcess sim({"--reader",
                           "family=bootloader-1,protocol=binary,baud=" + std::to_string(baudRate) +
                               ",bootloader-frames=" + std::to_string(kFrames + 1),
                           "--line-timing"});
  const ReaderPortSettings settings{baudRate, kProtocolBinary};
  CCommClass* channel = ReaderOpenPort(sim.port().c_str(), 0, &settings);
  CReaderClass* reader = ReaderIdentify(channel, kBroadcastStation, 0);
  const FirmwareKey key = FirmwareKeyFromPassword("bench");
  const std::vector<uint8_t> image =
      BuildFirmwareImage(std::vector<uint8_t>(static_cast<size_t>(kFrames + 1) * 256, 0x5A), key);
  ReaderFirmwareBegin(reader, image.data(), static_cast<int32_t>(image.size()), key.data(), kFirmwareWriteProgram);
  Transfer transfer{baudRate, 0, 0, 0, 0};
  if (ReaderFirmwareSendBlock(reader) == kFirmwareFrameWritten) {
    const std::clock_t cpuStart = std::clock();
    const auto start = Clock::now();
    uint8_t result = kFirmwareFrameWritten;
    while (result == kFirmwareFrameWritten) {
      result = ReaderFirmwareSendBlock(reader);
      ++transfer.frames;
    }
    transfer.measuredMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    transfer.hostCpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    if (result != kFirmwareComplete) std::printf("transfer at %d baud ended with result %d\n", baudRate, result);
  }
  transfer.capacityMs = 1000.0 * transfer.frames * LineBytesPerFrame() * kBitsPerByte / baudRate;
  ReaderRelease(reader);
  ReaderClosePort(channel);
  return transfer;
}

// The best of a few transfers: the load of a shared machine only ever adds
// time, so the shortest transfer is the closest to what the code achieves.
Transfer Best(int baudRate) {
  constexpr int kRepetitions = 3;
  Transfer best = Measure(baudRate);
  for (int i = 1; i < kRepetitions; ++i) {
    const Transfer next = Measure(baudRate);
    if (next.measuredMs < best.measuredMs) best = next;
  }
  return best;
}

}  // namespace

int main() {
  std::printf("%8s %7s %12s %12s %9s %7s %16s\n", "baud", "frames", "measured", "capacity", "share", "target",
              "host CPU/frame");
  for (const int baudRate : {115200, 460800}) {
    const Transfer t = Best(baudRate);
    const double share = t.measuredMs > 0 ? t.capacityMs / t.measuredMs : 0;
    std::printf("%8d %7d %9.1f ms %9.1f ms %9.3f %7s %13.3f ms\n", t.baudRate, t.frames, t.measuredMs, t.capacityMs,
                share, share >= kTarget ? ">= 0.9" : "MISSED", t.frames > 0 ? t.hostCpuMs / t.frames : 0);
  }
  return 0;
}
