// The bootloader's side of a firmware transfer.
//
// Every binary payload that is not one of the bootloader's commands is a
// firmware frame, which must be 249 bytes. The first frame of a transfer
// begins with 06h (program memory) or 07h (program memory and EEPROM data:
// the registers return to their factory defaults). Each frame is answered
// "W"; with a number of frames for the image, the last one is answered "R"
// and the transfer is complete. A frame that breaks these rules is answered
// "F" and ends the transfer; outside a transfer a payload of another size
// is an unknown command ("?").
//
// Faults for tests: the next frames can be answered "E", "F" or "X" (each
// ends the transfer) or not at all (the frame is not taken, so the host's
// repetition is).
#pragma once

#include <optional>
#include <span>

#include "reader/reply.h"

namespace sim {

enum class FirmwareFault : uint8_t { kError, kFrameError, kWrongType, kSilent };

class FirmwareReceiver {
 public:
  static constexpr size_t kFrameSize = 249;

  // `framesInImage`: the frame answered "R"; empty: every frame is "W".
  explicit FirmwareReceiver(std::optional<int> framesInImage) : framesInImage_(framesInImage) {}

  // The bootloader starts: no transfer in progress.
  void Restart() { framesTaken_ = 0; }
  // The next `count` frames get the fault's answer.
  void InjectFault(FirmwareFault fault, int count);
  void ClearFaults() { faultCount_ = 0; }

  struct Outcome {
    std::optional<Reply> reply;  // empty: no answer
    bool writesEeprom = false;   // the first frame asks for the factory defaults
    bool complete = false;       // the image's last frame arrived ("R")
  };
  Outcome Receive(std::span<const uint8_t> payload);

 private:
  Outcome EndTransfer(char answer);

  std::optional<int> framesInImage_;
  int framesTaken_ = 0;
  FirmwareFault fault_ = FirmwareFault::kSilent;
  int faultCount_ = 0;
};

}  // namespace sim
