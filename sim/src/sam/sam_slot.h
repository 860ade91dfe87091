// The SAM slot of a reader and its SAM command "e".
//
// Data of "e": block length, control byte, parameter byte, speed byte,
// then the block for the SAM. Control 09h (parameter 10h, speed 11h, no
// block) resets the SAM and answers its answer to reset; 02h switches it
// off and answers 00h; 08h (parameter 10h) sends the block at the speed
// byte and answers the SAM's reply. An empty slot answers "N"; a SAM that
// is off or stays silent "F"; data of another form "?".
#pragma once

#include <memory>
#include <span>

#include "reader/reply.h"
#include "sam/simulated_sam.h"

namespace sim {

class SamSlot {
 public:
  void Insert(std::unique_ptr<SimulatedSam> sam) { sam_ = std::move(sam); }
  void Remove() { sam_.reset(); }
  SimulatedSam* SamInside() const { return sam_.get(); }
  // The reader reset: the SAM loses power.
  void PowerDown();

  Reply Exchange(std::span<const uint8_t> data);

 private:
  std::unique_ptr<SimulatedSam> sam_;
};

}  // namespace sim
