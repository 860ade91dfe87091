// Faults injected into what the readers send (set from the control channel).
#pragma once

#include <chrono>
#include <cstddef>

namespace sim {

struct LineFaults {
  size_t dropBytes = 0;     // the next N reply bytes are lost
  size_t corruptBytes = 0;  // the next N reply bytes arrive inverted
  std::chrono::milliseconds splitGap{0};  // replies go out in pieces this far apart
  size_t splitPieceSize = 1;
  bool mute = false;  // readers answer nothing
};

}  // namespace sim
