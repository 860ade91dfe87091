// Timers for the simulator's single thread: actions run from the event loop
// when their time has come, never in between.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace sim {

class Scheduler {
 public:
  using Clock = std::chrono::steady_clock;
  using TimerId = uint64_t;
  static constexpr TimerId kNoTimer = 0;

  virtual ~Scheduler() = default;
  virtual Clock::time_point Now() const = 0;
  virtual TimerId After(Clock::duration delay, std::function<void()> action) = 0;
  // Cancelling a timer that already ran, or kNoTimer, does nothing.
  virtual void Cancel(TimerId id) = 0;
};

}  // namespace sim
