// A SAM in a reader's slot: answer to reset, speed negotiation (PPS) and
// the T=1 block protocol around the SAM's APDUs.
//
// After a reset the SAM answers with an answer to reset announcing T=1.
// By default it is in negotiable mode (TA1 96h, no TA2) at the default
// speed 11h: the host may send one PPS request (FFh, PPS0 11h, PPS1, PCK)
// at that speed right after the answer to reset, and the SAM echoes it and
// runs at PPS1 from then on. With a fixed speed it announces specific mode
// T=1 with TA1 = that speed and refuses PPS. Blocks sent at another speed
// than the SAM runs at are not heard (no answer).
//
// T=1 blocks: NAD 00h, PCB, LEN, information field, LRC (XOR of all bytes
// before it). I-blocks carry one APDU; their send-sequence bit alternates
// per logical channel (the class byte's), starting at 0 after each reset,
// and so does the SAM's in its answers. A block with a wrong LRC is
// answered with an R-block reporting an EDC error (PCB 81h or 91h); a
// wrong NAD, LEN, sequence bit or chaining with an R-block reporting
// another error (82h or 92h); N(R) is the bit the SAM expects next. An
// S-block IFS request (C1h) with a size of 01h-FEh is answered with the IFS
// response (E1h). An R-block from the host repeats the SAM's last block.
#pragma once

#include <optional>

#include "sam/sam_application.h"

namespace sim {

struct SamConfig {
  SamUid uid = {0x04, 0x53, 0x41, 0x4D, 0x54, 0x57, 0x01};
  // Specific mode at this speed; empty: negotiable mode.
  std::optional<uint8_t> fixedSpeed;
};

class SimulatedSam {
 public:
  // The speed of the answer to reset and of the PPS exchange.
  static constexpr uint8_t kDefaultSpeed = 0x11;

  explicit SimulatedSam(const SamConfig& config) : config_(config), application_(config.uid) {}

  // Cold reset: every session ends; the answer to reset.
  Bytes Reset();
  void PowerOff() { powered_ = false; }
  bool Powered() const { return powered_; }
  // A block or PPS request sent at `speed`; empty: the SAM does not answer.
  std::optional<Bytes> Receive(uint8_t speed, std::span<const uint8_t> block);

  SamState& State() { return application_.State(); }
  const SamConfig& Config() const { return config_; }

 private:
  std::optional<Bytes> NegotiateSpeed(uint8_t speed, std::span<const uint8_t> request);
  Bytes TakeBlock(std::span<const uint8_t> block);
  Bytes TakeIBlock(uint8_t pcb, std::span<const uint8_t> information);
  Bytes RBlock(size_t channel, uint8_t error) const;
  Bytes Sent(Bytes block);

  SamConfig config_;
  SamApplication application_;
  bool powered_ = false;
  bool ppsPossible_ = false;
  uint8_t speed_ = kDefaultSpeed;
  std::array<uint8_t, kSamLogicalChannels> expectedSequence_{};
  std::array<uint8_t, kSamLogicalChannels> sendSequence_{};
  Bytes lastBlock_;
};

}  // namespace sim
