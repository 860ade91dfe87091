// High-resolution stopwatch reporting elapsed milliseconds.
#pragma once

#include <chrono>

namespace readerlib {

class Stopwatch {
 public:
  void Start() { start_ = std::chrono::steady_clock::now(); }
  double ElapsedMs() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
  }
  // The monotonic clock is always there on this platform.
  static constexpr bool kHasCounter = true;

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace readerlib
