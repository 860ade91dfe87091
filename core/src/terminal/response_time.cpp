#include "core/terminal/response_time.h"

#include <cstdio>

namespace terminaltext {

std::string FormatResponseTime(double ms) {
  const double shown = ms > 0.0 ? ms : 0.0;  // also turns NaN into 0
  char text[48];
  std::snprintf(text, sizeof text, "(%0.2f ms)", shown);
  return text;
}

}  // namespace terminaltext
