/*
 * Unwraps the data of the reader's SAM command, drives the SAM in the slot and turns the outcome
 * into a reader reply. The frame length is checked before the slot, so malformed data gets the
 * same answer with or without a SAM.
 */
#include "sam/sam_slot.h"

namespace sim {

namespace {

constexpr size_t kFrameHeader = 4;  // length, control, parameter, speed
constexpr uint8_t kControlExchange = 0x08;
constexpr uint8_t kControlActivate = 0x09;
constexpr uint8_t kControlOff = 0x02;
constexpr uint8_t kParameter = 0x10;

}  // namespace

void SamSlot::PowerDown() {
  if (sam_) sam_->PowerOff();
}

Reply SamSlot::Exchange(std::span<const uint8_t> data) {
  // The length byte counts only what follows the four header bytes. The size test comes first
  // because it guards data[0] and keeps the subtraction from wrapping.
  if (data.size() < kFrameHeader || data[0] != data.size() - kFrameHeader) return Reply::Unknown();
  const uint8_t control = data[1];
  const uint8_t speed = data[3];
  const auto block = data.subspan(kFrameHeader);
  if (!sam_) return Reply::Error('N');
  // Handled before the parameter check, so switching off works with any parameter, speed or block.
  if (control == kControlOff) {
    sam_->PowerOff();
    return Reply::HexByte(0x00);
  }
  if (data[2] != kParameter) return Reply::Unknown();
  if (control == kControlActivate) {
    if (speed != SimulatedSam::kDefaultSpeed || !block.empty()) return Reply::Unknown();
    return Reply::HexData(sam_->Reset());
  }
  if (control != kControlExchange) return Reply::Unknown();
  auto answer = sam_->Receive(speed, block);
  if (!answer) return Reply::Error('F');
  return Reply::HexData(std::move(*answer));
}

}  // namespace sim
