// Test doubles for driving simulator models in-process: a scheduler whose
// clock only moves when the test says so, and a line that records.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "reader/reader_line.h"
#include "scheduler.h"

namespace sim {

class FakeScheduler : public Scheduler {
 public:
  Clock::time_point Now() const override { return now_; }
  TimerId After(Clock::duration delay, std::function<void()> action) override {
    timers_[next_] = {now_ + delay, std::move(action)};
    return next_++;
  }
  void Cancel(TimerId id) override { timers_.erase(id); }

  // Moves the clock and runs every timer that falls due on the way.
  void Advance(Clock::duration step) {
    const Clock::time_point end = now_ + step;
    while (true) {
      auto due = timers_.end();
      for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.due <= end && (due == timers_.end() || it->second.due < due->second.due)) due = it;
      }
      if (due == timers_.end()) break;
      now_ = std::max(now_, due->second.due);
      auto action = std::move(due->second.action);
      timers_.erase(due);
      action();
    }
    now_ = end;
  }

 private:
  struct Timer {
    Clock::time_point due;
    std::function<void()> action;
  };
  Clock::time_point now_{};
  std::map<TimerId, Timer> timers_;
  TimerId next_ = 1;
};

class RecordingLine : public ReaderLine {
 public:
  struct Sent {
    std::vector<uint8_t> bytes;
    int baudRate;
  };

  void Transmit(std::vector<uint8_t> bytes, int baudRate) override { sent.push_back({std::move(bytes), baudRate}); }
  bool ClaimAnswer(uint64_t, bool) override { return true; }

  // Everything sent so far as text, and forgets it.
  std::string TakeText() {
    std::string text;
    for (const Sent& entry : sent) text.append(entry.bytes.begin(), entry.bytes.end());
    sent.clear();
    return text;
  }

  std::vector<Sent> sent;
};

}  // namespace sim
