/*
 * Answers the frames of a firmware transfer by counting them; of their contents only the first
 * byte of the first frame matters. framesTaken_ is above zero while a transfer runs.
 */
#include "reader/firmware_receiver.h"

#include <array>

namespace sim {

namespace {

constexpr uint8_t kWriteProgram = 0x06;
constexpr uint8_t kWriteProgramAndEeprom = 0x07;

struct FaultAnswer {
  FirmwareFault fault;
  char answer;
};

constexpr std::array<FaultAnswer, 3> kFaultAnswers = {{
    {FirmwareFault::kError, 'E'},
    {FirmwareFault::kFrameError, 'F'},
    {FirmwareFault::kWrongType, 'X'},
}};

}  // namespace

void FirmwareReceiver::InjectFault(FirmwareFault fault, int count) {
  fault_ = fault;
  faultCount_ = count;
}

FirmwareReceiver::Outcome FirmwareReceiver::EndTransfer(char answer) {
  framesTaken_ = 0;
  return {Reply::Letter(answer)};
}

FirmwareReceiver::Outcome FirmwareReceiver::Receive(std::span<const uint8_t> payload) {
  const bool inTransfer = framesTaken_ > 0;
  if (payload.size() != kFrameSize) {
    if (!inTransfer) return {Reply::Unknown()};
    return EndTransfer('F');
  }
  // Tested after the size, so a payload of the wrong size uses up no fault.
  if (faultCount_ > 0) {
    --faultCount_;
    for (const FaultAnswer& entry : kFaultAnswers) {
      if (entry.fault == fault_) return EndTransfer(entry.answer);
    }
    // kSilent has no row in the table and ends here, with framesTaken_ unchanged.
    return {std::nullopt};
  }
  const bool first = !inTransfer;
  if (first && payload[0] != kWriteProgram && payload[0] != kWriteProgramAndEeprom) return EndTransfer('F');
  ++framesTaken_;
  const bool writesEeprom = first && payload[0] == kWriteProgramAndEeprom;
  // For an image of 3 frames the third is answered 'R'; for an image of 1, the first frame is also
  // the last and can report writesEeprom too.
  if (framesInImage_ && framesTaken_ >= *framesInImage_) {
    framesTaken_ = 0;
    return {Reply::Letter('R'), writesEeprom, true};
  }
  return {Reply::Letter('W'), writesEeprom};
}

}  // namespace sim
