#include "line/line_output.h"

#include <algorithm>

#include "line/pty_line.h"

namespace sim {

namespace {

constexpr int kBitsPerByte = 10;  // start bit, 8 data bits, stop bit

}  // namespace

LineOutput::LineOutput(Scheduler& scheduler, PtyLine& line, bool lineTiming)
    : scheduler_(scheduler), line_(line), lineTiming_(lineTiming) {}

LineOutput::~LineOutput() {
  scheduler_.Cancel(pumpTimer_);
  scheduler_.Cancel(streamTimer_);
}

void LineOutput::Transmit(std::vector<uint8_t> bytes, int baudRate) {
  if (faults_.mute || bytes.empty()) return;
  if (faults_.cutAfter) {
    bytes.resize(std::min(bytes.size(), *faults_.cutAfter));
    faults_.cutAfter.reset();
    if (bytes.empty()) return;
  }
  Scheduler::Clock::duration delay{};
  if (lineTiming_ && baudRate > 0) {
    delay = std::chrono::microseconds(static_cast<int64_t>(bytes.size()) * kBitsPerByte * 1'000'000 / baudRate);
  }
  Enqueue(std::move(bytes), baudRate, delay);
}

void LineOutput::SendNoise(size_t count) { Enqueue(RandomBytes(count), kAnyRate, {}); }

void LineOutput::Enqueue(std::vector<uint8_t> bytes, int baudRate, Scheduler::Clock::duration delay) {
  const Scheduler::Clock::time_point earliest = scheduler_.Now() + delay;
  const Scheduler::Clock::duration splitGap =
      faults_.splitGap.count() > 0 ? Scheduler::Clock::duration(faults_.splitGap) : kRandomSplitPause;
  for (size_t offset = 0, end = 0; offset < bytes.size(); offset = end) {
    end = PieceEnd(bytes, offset);
    const Scheduler::Clock::duration gap = offset == 0 ? Scheduler::Clock::duration{} : splitGap;
    queue_.push_back({{bytes.begin() + static_cast<ptrdiff_t>(offset), bytes.begin() + static_cast<ptrdiff_t>(end)},
                      baudRate,
                      earliest,
                      gap});
  }
  Pump();
}

size_t LineOutput::PieceEnd(const std::vector<uint8_t>& bytes, size_t offset) {
  if (faults_.splitGap.count() > 0) return std::min(bytes.size(), offset + faults_.splitPieceSize);
  if (faults_.splitPercent == 0) return bytes.size();
  size_t end = offset + 1;
  while (end < bytes.size() && !Chance(faults_.splitPercent)) ++end;
  return end;
}

bool LineOutput::Chance(unsigned percent) {
  if (percent == 0) return false;
  std::uniform_int_distribution<unsigned> roll(0, 99);
  return roll(random_) < percent;
}

void LineOutput::Pump() {
  scheduler_.Cancel(pumpTimer_);
  pumpTimer_ = Scheduler::kNoTimer;
  while (!queue_.empty()) {
    Piece& head = queue_.front();
    const Scheduler::Clock::time_point ready = std::max(head.earliest, lastWrite_ + head.gapAfterPrevious);
    const Scheduler::Clock::time_point now = scheduler_.Now();
    if (ready > now) {
      pumpTimer_ = scheduler_.After(ready - now, [this] {
        pumpTimer_ = Scheduler::kNoTimer;
        Pump();
      });
      return;
    }
    if (head.baudRate == kAnyRate || head.baudRate == line_.HostBaudRate()) WriteWithFaults(head);
    lastWrite_ = now;
    queue_.pop_front();
  }
}

void LineOutput::WriteWithFaults(Piece& piece) {
  std::vector<uint8_t> out;
  out.reserve(piece.bytes.size());
  for (uint8_t byte : piece.bytes) {
    if (Chance(faults_.dropPercent)) continue;
    if (Chance(faults_.corruptPercent)) byte = static_cast<uint8_t>(~byte);
    if (faults_.dropBytes > 0) {
      --faults_.dropBytes;
      continue;
    }
    if (faults_.corruptBytes > 0) {
      --faults_.corruptBytes;
      byte = static_cast<uint8_t>(~byte);
    }
    out.push_back(byte);
  }
  if (!out.empty()) line_.Write(out);
}

void LineOutput::SetSplit(std::chrono::milliseconds gap, size_t pieceSize) {
  faults_.splitGap = gap;
  faults_.splitPieceSize = std::max<size_t>(pieceSize, 1);
}

void LineOutput::SetStream(bool on) {
  scheduler_.Cancel(streamTimer_);
  streamTimer_ = Scheduler::kNoTimer;
  if (on) StreamGarbage();
}

void LineOutput::StreamGarbage() {
  SendNoise(kStreamChunk);
  streamTimer_ = scheduler_.After(kStreamPeriod, [this] { StreamGarbage(); });
}

void LineOutput::ClearFaults() {
  SetStream(false);
  faults_ = LineFaults{};
}

std::vector<uint8_t> LineOutput::RandomBytes(size_t count) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& value : bytes) value = static_cast<uint8_t>(byte(random_));
  return bytes;
}

}  // namespace sim
