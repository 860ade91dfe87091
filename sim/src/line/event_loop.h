// The simulator's single-threaded event loop: poll() on the file
// descriptors it watches, with timers. It sleeps in poll() until a
// descriptor is ready or the next timer is due, so an idle line costs no CPU.
#pragma once

#include <ctime>

#include <functional>
#include <map>
#include <vector>

#include "scheduler.h"

namespace sim {

class EventLoop : public Scheduler {
 public:
  using FdHandler = std::function<void(short revents)>;

  // Calls `handler` whenever poll() reports one of `events` (or an error)
  // on `fd`. Watching a descriptor again replaces its events and handler.
  void Watch(int fd, short events, FdHandler handler);
  void Unwatch(int fd);

  Clock::time_point Now() const override { return Clock::now(); }
  TimerId After(Clock::duration delay, std::function<void()> action) override;
  void Cancel(TimerId id) override;

  // Runs until Stop(); false when poll() failed.
  bool Run();
  // One round: waits at most `maxWait` for events or timers and handles them.
  bool RunOnce(Clock::duration maxWait);
  void Stop() { stopped_ = true; }

 private:
  struct Watched {
    short events;
    FdHandler handler;
  };
  struct Timer {
    Clock::time_point due;
    std::function<void()> action;
  };

  // The poll time-out until the next timer is due, at most maxWait (and at
  // most a minute); null without either. Exact to the nanosecond, so that
  // line timing is not stretched to whole milliseconds.
  const timespec* PollTimeout(Clock::duration maxWait, timespec& timeout) const;
  void RunDueTimers();

  std::map<int, Watched> watched_;
  std::map<TimerId, Timer> timers_;
  TimerId nextTimer_ = 1;
  bool stopped_ = false;
};

}  // namespace sim
