// Test fixture: runs tagwright-sim as a child process on a fresh
// pseudo-terminal and talks to its control channel.
//
//   simtest::SimProcess sim({"--reader", "family=gemel-2.3,protocol=binary"});
//   OpenThePort(sim.port());
//   sim.control("card remove");
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace simtest {

class SimProcess {
 public:
  // Starts tagwright-sim with --link and --control in a fresh temporary
  // folder plus `arguments`; waits for its "ready" line. Throws
  // std::runtime_error when the simulator does not come up.
  explicit SimProcess(std::vector<std::string> arguments = {});
  // Quits the simulator (killing it after a short grace time) and removes
  // the temporary folder.
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // The slave device the host opens, e.g. /dev/pts/7.
  const std::string& port() const { return port_; }
  // The stable link to the port and the control socket.
  const std::string& link() const { return link_; }
  const std::string& controlPath() const { return control_; }

  // Sends one control command; returns the reply without "ok" and the
  // newline. Throws std::runtime_error on an "error ..." reply or when the
  // simulator does not answer.
  std::string control(std::string_view command);

 private:
  void Stop();

  std::string folder_;
  std::string link_;
  std::string control_;
  std::string port_;
  pid_t pid_ = -1;
};

// Path of the built tagwright-sim.
std::string SimulatorPath();

}  // namespace simtest
