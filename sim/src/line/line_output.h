// Everything the readers send goes through here, in order: line timing,
// the rate check and the injected faults.
//
// A reply reaches the host only when the host's line speed equals the rate
// the reader sends at; otherwise it is lost (a real UART would see framing
// errors and garbage; the simulator keeps the line silent instead). With
// line timing on, each reply is delayed by its transmission time
// (length x 10 bits / baud).
//
// A burst of replies is the exception to "what the line cannot take is
// lost": its replies go out back to back as fast as the host reads them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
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

  // The bytes of the burst's reply number `index` (from 1).
  using BurstReply = std::function<std::vector<uint8_t>(size_t index)>;
  // Sends `count` replies back to back at `baudRate`, each as soon as the
  // line has taken the one before, so that none is lost to a full line
  // however slowly the host reads (with line timing, each after its
  // transmission time). Replies to commands heard meanwhile go out between
  // them. A new burst replaces one still running once the reply on the
  // line has gone out whole; a burst of 0 ends it so.
  void TransmitBurst(size_t count, BurstReply reply, int baudRate);
  // `watch(true)`: the output waits until the line can take bytes again and
  // then wants LineWritable(); `watch(false)`: it no longer waits.
  void SetWritableWatch(std::function<void(bool)> watch) { writableWatch_ = std::move(watch); }
  void LineWritable() { PumpBurst(); }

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

  struct Burst {
    size_t next = 1;
    size_t count = 0;
    BurstReply reply;
    int baudRate = 0;
    std::vector<uint8_t> unsent;  // what the line has not taken yet of the current reply
    Scheduler::Clock::time_point due{};
  };

  void Enqueue(std::vector<uint8_t> bytes, int baudRate, Scheduler::Clock::duration delay);
  void Pump();
  void WriteWithFaults(Piece& piece);
  std::vector<uint8_t> WithFaults(const std::vector<uint8_t>& bytes);
  void PumpBurst();
  bool TakeNextBurstReply();
  void EndBurst();
  void WaitForRoom(bool waiting);
  Scheduler::Clock::duration LineTime(size_t bytes, int baudRate) const;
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
  std::optional<Burst> burst_;
  Scheduler::TimerId burstTimer_ = Scheduler::kNoTimer;
  std::function<void(bool)> writableWatch_;
  bool waitingForRoom_ = false;
  std::mt19937 random_{std::random_device{}()};
};

}  // namespace sim
