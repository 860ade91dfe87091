// The simulated SAM's command interpreter: APDUs with class byte 80h ORed
// with the logical channel (0-3), each channel with its own sessions.
#pragma once

#include <span>

#include "sam/sam_apdu.h"
#include "sam/sam_state.h"

namespace sim {

class SamApplication {
 public:
  explicit SamApplication(const SamUid& uid) : state_(uid) {}

  // The response (data and status word) to one APDU.
  SamResponse Process(std::span<const uint8_t> apdu);

  SamState& State() { return state_; }

 private:
  SamState state_;
};

}  // namespace sim
