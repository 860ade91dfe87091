// Faults injected into what the readers send (set from the control channel).
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

namespace sim {

struct LineFaults {
  size_t dropBytes = 0;     // the next N reply bytes are lost
  size_t corruptBytes = 0;  // the next N reply bytes arrive inverted
  std::chrono::milliseconds splitGap{0};  // replies go out in pieces this far apart
  size_t splitPieceSize = 1;
  bool mute = false;  // readers answer nothing
  // The reader stops answering in the middle of its next reply: only this
  // many bytes of it go out. The replies after it are whole again.
  std::optional<size_t> cutAfter;
  // Each reply byte independently: inverted, lost, or followed by a pause
  // longer than a host's gap between bytes, with this chance in percent.
  unsigned corruptPercent = 0;
  unsigned dropPercent = 0;
  unsigned splitPercent = 0;
};

}  // namespace sim
