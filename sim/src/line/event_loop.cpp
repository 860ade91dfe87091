/*
 * Waits in ppoll() for the watched descriptors and the nearest timer, then runs the ready handlers
 * and after them the due timers. Run() repeats such rounds until stopped_ is set. Handlers and
 * timer actions may add or remove watches and timers, because each round walks its own list and
 * looks every entry up again.
 */
#include "line/event_loop.h"

#include <poll.h>

#include <cerrno>

namespace sim {

void EventLoop::Watch(int fd, short events, FdHandler handler) { watched_[fd] = {events, std::move(handler)}; }

void EventLoop::Unwatch(int fd) { watched_.erase(fd); }

Scheduler::TimerId EventLoop::After(Clock::duration delay, std::function<void()> action) {
  const TimerId id = nextTimer_++;
  timers_[id] = {Now() + delay, std::move(action)};
  return id;
}

void EventLoop::Cancel(TimerId id) { timers_.erase(id); }

bool EventLoop::Run() {
  stopped_ = false;
  while (!stopped_) {
    if (!RunOnce(Clock::duration::max())) return false;
  }
  return true;
}

const timespec* EventLoop::PollTimeout(Clock::duration maxWait, timespec& timeout) const {
  Clock::duration wait = maxWait;
  const Clock::time_point now = Now();
  for (const auto& [id, timer] : timers_) {
    wait = std::min(wait, timer.due <= now ? Clock::duration::zero() : timer.due - now);
  }
  // Neither a timer nor a limit: null lets ppoll() wait until a descriptor is ready.
  if (wait == Clock::duration::max()) return nullptr;
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::min<Clock::duration>(wait, std::chrono::minutes(1)));
  // A wait of 1.5 s becomes tv_sec 1 and tv_nsec 500,000,000.
  timeout.tv_sec = static_cast<time_t>(ns.count() / 1'000'000'000);
  timeout.tv_nsec = static_cast<long>(ns.count() % 1'000'000'000);
  return &timeout;
}

bool EventLoop::RunOnce(Clock::duration maxWait) {
  std::vector<pollfd> fds;
  fds.reserve(watched_.size());
  for (const auto& [fd, watched] : watched_) fds.push_back({fd, watched.events, 0});
  timespec timeout{};
  const int ready = ppoll(fds.data(), fds.size(), PollTimeout(maxWait, timeout), nullptr);
  // After a signal the revents are still the 0 set above, so no handler runs, but due timers do.
  if (ready < 0 && errno != EINTR) return false;
  for (const pollfd& entry : fds) {
    if (entry.revents == 0) continue;
    const auto found = watched_.find(entry.fd);
    if (found == watched_.end()) continue;
    // A copy, since the handler may unwatch its own descriptor, which destroys the stored one.
    const FdHandler handler = found->second.handler;
    handler(entry.revents);
  }
  RunDueTimers();
  return true;
}

void EventLoop::RunDueTimers() {
  const Clock::time_point now = Now();
  // Due timers run in the order they were set, not by due time. One that an action adds waits for
  // the next round, even with no delay.
  std::vector<TimerId> due;
  for (const auto& [id, timer] : timers_) {
    if (timer.due <= now) due.push_back(id);
  }
  for (TimerId id : due) {
    const auto found = timers_.find(id);
    if (found == timers_.end()) continue;
    const std::function<void()> action = std::move(found->second.action);
    timers_.erase(found);
    action();
  }
}

}  // namespace sim
