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
  scheduler_.Cancel(burstTimer_);
}

Scheduler::Clock::duration LineOutput::LineTime(size_t bytes, int baudRate) const {
  if (!lineTiming_ || baudRate <= 0) return {};
  return std::chrono::microseconds(static_cast<int64_t>(bytes) * kBitsPerByte * 1'000'000 / baudRate);
}

void LineOutput::Transmit(std::vector<uint8_t> bytes, int baudRate) {
  if (faults_.mute || bytes.empty()) return;
  if (faults_.cutAfter) {
    bytes.resize(std::min(bytes.size(), *faults_.cutAfter));
    faults_.cutAfter.reset();
    if (bytes.empty()) return;
  }
  const Scheduler::Clock::duration delay = LineTime(bytes.size(), baudRate);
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
  const std::vector<uint8_t> out = WithFaults(piece.bytes);
  if (!out.empty()) line_.Write(out);
}

// The byte faults: lost and inverted bytes, counted and at random.
std::vector<uint8_t> LineOutput::WithFaults(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out;
  out.reserve(bytes.size());
  for (uint8_t byte : bytes) {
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
  return out;
}

// The reply the line has taken in part goes on whole before the new burst.
void LineOutput::TransmitBurst(size_t count, BurstReply reply, int baudRate) {
  std::vector<uint8_t> unsent = burst_ ? std::move(burst_->unsent) : std::vector<uint8_t>{};
  EndBurst();
  burst_ = Burst{1, count, std::move(reply), baudRate, std::move(unsent), scheduler_.Now()};
  PumpBurst();
}

// Writes the burst's replies until the line takes no more, the next reply
// is not due yet (line timing) or the burst is through.
void LineOutput::PumpBurst() {
  scheduler_.Cancel(burstTimer_);
  burstTimer_ = Scheduler::kNoTimer;
  while (burst_) {
    if (!line_.IsOpen() || (burst_->unsent.empty() && !TakeNextBurstReply())) {
      EndBurst();
      return;
    }
    const Scheduler::Clock::time_point now = scheduler_.Now();
    if (burst_->due > now) {
      WaitForRoom(false);
      burstTimer_ = scheduler_.After(burst_->due - now, [this] {
        burstTimer_ = Scheduler::kNoTimer;
        PumpBurst();
      });
      return;
    }
    std::vector<uint8_t>& unsent = burst_->unsent;
    const size_t written = line_.Write(unsent);
    unsent.erase(unsent.begin(), unsent.begin() + static_cast<ptrdiff_t>(written));
    if (!unsent.empty()) {
      WaitForRoom(true);
      return;
    }
  }
}

// The next reply that reaches the host; false when the burst is through.
// A burst the host cannot hear (muted readers, another rate than the
// host's) is lost from there on, as single replies are.
bool LineOutput::TakeNextBurstReply() {
  while (burst_->next <= burst_->count && !faults_.mute && burst_->baudRate == line_.HostBaudRate()) {
    const std::vector<uint8_t> bytes = burst_->reply(burst_->next++);
    burst_->due = std::max(burst_->due, scheduler_.Now()) + LineTime(bytes.size(), burst_->baudRate);
    burst_->unsent = WithFaults(bytes);
    if (!burst_->unsent.empty()) return true;
  }
  return false;
}

void LineOutput::EndBurst() {
  scheduler_.Cancel(burstTimer_);
  burstTimer_ = Scheduler::kNoTimer;
  burst_.reset();
  WaitForRoom(false);
}

void LineOutput::WaitForRoom(bool waiting) {
  if (waiting == waitingForRoom_) return;
  waitingForRoom_ = waiting;
  if (writableWatch_) writableWatch_(waiting);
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

// The line is clean from now on: the pieces of split replies still waiting
// go out at once, so the pauses of the disturbed replies cannot delay the
// replies that follow and run into them.
void LineOutput::ClearFaults() {
  SetStream(false);
  faults_ = LineFaults{};
  for (Piece& piece : queue_) piece.gapAfterPrevious = {};
  Pump();
}

std::vector<uint8_t> LineOutput::RandomBytes(size_t count) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& value : bytes) value = static_cast<uint8_t>(byte(random_));
  return bytes;
}

}  // namespace sim
