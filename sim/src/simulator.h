// tagwright-sim's server: the pseudo-terminal line, the readers on it, the
// output path with its faults and the control channel, driven by one event
// loop.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "control/control_commands.h"
#include "control/control_server.h"
#include "line/bus.h"
#include "line/event_loop.h"
#include "line/line_output.h"
#include "line/pty_line.h"
#include "sim_options.h"

namespace sim {

class Simulator {
 public:
  // Sets everything up; false with a message in `error` on failure.
  bool Start(const SimOptions& options, std::string& error);
  const std::string& SlavePath() const { return line_->SlavePath(); }
  // Runs until "quit" or a termination signal; false when the loop failed.
  bool Run();

 private:
  // The host wrote, or the line can take bytes again.
  void OnLineEvents(short revents);
  void WatchLine(bool forRoom);
  void ReadHost();
  // With line timing, the readers hear the host's bytes once they have
  // crossed the line, one transmission after the other.
  void HearAfterLineTime(std::vector<uint8_t> bytes, int baudRate);
  void Hangup();
  bool WatchSignals(std::string& error);

  EventLoop loop_;
  std::unique_ptr<PtyLine> line_;
  std::unique_ptr<LineOutput> output_;
  std::unique_ptr<Bus> bus_;
  std::unique_ptr<ControlCommands> commands_;
  std::unique_ptr<ControlServer> control_;
  int signalPipe_[2] = {-1, -1};
  bool lineTiming_ = false;
  Scheduler::Clock::time_point hostLineFreeAt_{};
};

}  // namespace sim
