// Everything the readers send goes through here, in order: line timing,
// the rate check and the injected faults.
//
// A reply reaches the host only when the host's line speed equals the rate
// the reader sends at; otherwise it is lost (a real UART would see framing
// errors and garbage; the simulator keeps the line silent instead). With
// line timing on, each reply is delayed by its transmission time
// (length x 10 bits / baud).
#pragma once

#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "line/line_faults.h"
#include "scheduler.h"

namespace sim {

class PtyLine;

class LineOutput {
 public:
  static constexpr std::chrono::milliseconds kStreamPeriod{20};
  static constexpr size_t kStreamChunk = 16;
  // The pause of a split at random: longer than the 50 ms a host waits for
  // the next byte of a reply.
  static constexpr std::chrono::milliseconds kRandomSplitPause{60};

  LineOutput(Scheduler& scheduler, PtyLine& line, bool lineTiming);
  ~LineOutput();

  // Queues bytes sent at `baudRate`.
  void Transmit(std::vector<uint8_t> bytes, int baudRate);
  // Random bytes that reach the host whatever its speed.
  void SendNoise(size_t count);

  void SetDrop(size_t bytes) { faults_.dropBytes = bytes; }
  void SetCorrupt(size_t bytes) { faults_.corruptBytes = bytes; }
  void SetSplit(std::chrono::milliseconds gap, size_t pieceSize);
  void SetMute(bool on) { faults_.mute = on; }
  void SetCut(size_t bytes) { faults_.cutAfter = bytes; }
  void SetCorruptPercent(unsigned percent) { faults_.corruptPercent = percent; }
  void SetDropPercent(unsigned percent) { faults_.dropPercent = percent; }
  void SetSplitPercent(unsigned percent) { faults_.splitPercent = percent; }
  void SetStream(bool on);
  void ClearFaults();

 private:
  static constexpr int kAnyRate = 0;

  struct Piece {
    std::vector<uint8_t> bytes;
    int baudRate;
    Scheduler::Clock::time_point earliest;
    Scheduler::Clock::duration gapAfterPrevious;
  };

  void Enqueue(std::vector<uint8_t> bytes, int baudRate, Scheduler::Clock::duration delay);
  void Pump();
  void WriteWithFaults(Piece& piece);
  void StreamGarbage();
  std::vector<uint8_t> RandomBytes(size_t count);
  bool Chance(unsigned percent);
  // Where the next piece of a reply ends: after the fixed piece size of a
  // split, at a random byte of a split at random, or at the reply's end.
  size_t PieceEnd(const std::vector<uint8_t>& bytes, size_t offset);

  Scheduler& scheduler_;
  PtyLine& line_;
  bool lineTiming_;
  LineFaults faults_;
  std::deque<Piece> queue_;
  Scheduler::Clock::time_point lastWrite_{};
  Scheduler::TimerId pumpTimer_ = Scheduler::kNoTimer;
  Scheduler::TimerId streamTimer_ = Scheduler::kNoTimer;
  std::mt19937 random_{std::random_device{}()};
};

}  // namespace sim
