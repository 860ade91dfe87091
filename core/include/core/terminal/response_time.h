// The response time as the terminal and tagwright-cli print it.
#pragma once

#include <string>

namespace terminaltext {

// "(%0.2f ms)" of the time, never below 0: on a pseudo-terminal the line
// time the library subtracts can exceed the time measured.
std::string FormatResponseTime(double ms);

}  // namespace terminaltext
