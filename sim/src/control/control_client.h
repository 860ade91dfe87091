// The client side of the control channel, for scripts:
//   tagwright-sim ctl [--control PATH] COMMAND...
#pragma once

#include <string>

namespace sim {

// Sends one command line and prints the reply; 0 for "ok", 1 for "error",
// 2 when the simulator cannot be reached.
int RunControlClient(const std::string& socketPath, const std::string& command);

// One command, one reply line (without the newline); empty when the
// simulator cannot be reached within `timeoutMs`.
std::string ControlRequest(const std::string& socketPath, const std::string& command, int timeoutMs);

}  // namespace sim
