/*
 * Plays the card side of T=1. Receive ignores whatever arrives while the SAM is off or at the
 * wrong speed, considers a PPS request only as the first input after a reset, and gives the rest
 * to TakeBlock, which checks the framing and routes I-blocks to the application. Sequence bits are
 * kept per logical channel, but the block held for repetition is shared by all channels. Error
 * R-blocks bypass Sent, so a repeat request still gets the last real answer.
 */
#include "sam/simulated_sam.h"

#include <numeric>

namespace sim {

namespace {

constexpr uint8_t kNad = 0x00;
constexpr size_t kBlockOverhead = 4;  // NAD, PCB, LEN, LRC
constexpr uint8_t kRBlock = 0x80;
constexpr uint8_t kBlockKindBits = 0xC0;
// The same sequence bit sits at 40h in an I-block and at 10h in an R-block.
constexpr uint8_t kSequenceShiftI = 6;
constexpr uint8_t kSequenceShiftR = 4;
constexpr uint8_t kChainingBit = 0x20;
constexpr uint8_t kEdcError = 0x01;
constexpr uint8_t kOtherError = 0x02;
constexpr uint8_t kIfsRequest = 0xC1;
constexpr uint8_t kIfsResponse = 0xE1;
constexpr uint8_t kLargestIfs = 0xFE;

// PPS request: PPSS, PPS0 (T=1, PPS1 follows), PPS1, PCK.
constexpr uint8_t kPpss = 0xFF;
constexpr uint8_t kPps0 = 0x11;
constexpr size_t kPpsSize = 4;

// Answer to reset: direct convention; T0 announces TA1, TD1 and five
// historical bytes; TD1 T=1 (with TA2 in specific mode), TD2 TA3 (IFSC FEh)
// and TB3 (waiting times), T=1; historical bytes "TWSAM"; TCK.
constexpr uint8_t kNegotiableTa1 = 0x96;
constexpr std::array<uint8_t, 5> kHistoricalBytes = {0x54, 0x57, 0x53, 0x41, 0x4D};

// XOR over data that already ends in its own check byte gives zero; received blocks and PPS
// requests are tested that way.
uint8_t Lrc(std::span<const uint8_t> bytes) {
  return std::accumulate(bytes.begin(), bytes.end(), uint8_t{0},
                         [](uint8_t lrc, uint8_t byte) { return static_cast<uint8_t>(lrc ^ byte); });
}

Bytes Block(uint8_t pcb, std::span<const uint8_t> information) {
  Bytes block;
  block.reserve(information.size() + kBlockOverhead);
  block.insert(block.end(), {kNad, pcb, static_cast<uint8_t>(information.size())});
  block.insert(block.end(), information.begin(), information.end());
  block.push_back(Lrc(block));
  return block;
}

Bytes AnswerToReset(std::optional<uint8_t> fixedSpeed) {
  Bytes atr{0x3B, static_cast<uint8_t>(0x90 | kHistoricalBytes.size()), fixedSpeed.value_or(kNegotiableTa1)};
  // 81h has two roles here: in specific mode it is TA2, announced by TD1 91h, and in negotiable
  // mode it is TD1 itself.
  if (fixedSpeed) {
    atr.insert(atr.end(), {0x91, 0x81});
  } else {
    atr.push_back(0x81);
  }
  atr.insert(atr.end(), {0x31, 0xFE, 0x45});
  atr.insert(atr.end(), kHistoricalBytes.begin(), kHistoricalBytes.end());
  // TCK covers everything from T0 on, so the leading 3Bh is skipped.
  atr.push_back(Lrc(std::span(atr).subspan(1)));
  return atr;
}

}  // namespace

Bytes SimulatedSam::Reset() {
  powered_ = true;
  ppsPossible_ = true;
  speed_ = config_.fixedSpeed.value_or(kDefaultSpeed);
  expectedSequence_ = {};
  sendSequence_ = {};
  lastBlock_.clear();
  application_.State().EndSessions();
  return AnswerToReset(config_.fixedSpeed);
}

std::optional<Bytes> SimulatedSam::Receive(uint8_t speed, std::span<const uint8_t> block) {
  if (!powered_) return std::nullopt;
  const bool ppsRequest = ppsPossible_ && !block.empty() && block[0] == kPpss;
  // Cleared by the first input of any kind, even a refused PPS or a block at the wrong speed;
  // another attempt needs a new reset.
  ppsPossible_ = false;
  if (ppsRequest) return NegotiateSpeed(speed, block);
  if (speed != speed_) return std::nullopt;
  return TakeBlock(block);
}

// Only a SAM in negotiable mode takes a PPS, and only at the default speed.
std::optional<Bytes> SimulatedSam::NegotiateSpeed(uint8_t speed, std::span<const uint8_t> request) {
  if (config_.fixedSpeed || speed != kDefaultSpeed || request.size() != kPpsSize || request[1] != kPps0 ||
      Lrc(request) != 0) {
    return std::nullopt;
  }
  speed_ = request[2];
  return Bytes(request.begin(), request.end());
}

Bytes SimulatedSam::TakeBlock(std::span<const uint8_t> block) {
  // The size test must stay first, as it keeps block[2] in range and the subtraction from
  // wrapping. With the framing broken, no class byte can be relied on, so the R-block carries
  // channel 0's sequence bit.
  if (block.size() < kBlockOverhead || block[0] != kNad || block[2] != block.size() - kBlockOverhead) {
    return RBlock(0, kOtherError);
  }
  const uint8_t pcb = block[1];
  const auto information = block.subspan(3, block.size() - kBlockOverhead);
  if (Lrc(block) != 0) return RBlock(LogicalChannelOf(information), kEdcError);
  if ((pcb & kRBlock) == 0) return TakeIBlock(pcb, information);
  if (pcb == kIfsRequest && information.size() == 1 && information[0] != 0 && information[0] <= kLargestIfs) {
    return Sent(Block(kIfsResponse, information));
  }
  if ((pcb & kBlockKindBits) == kRBlock && !lastBlock_.empty()) return lastBlock_;
  return RBlock(0, kOtherError);
}

Bytes SimulatedSam::TakeIBlock(uint8_t pcb, std::span<const uint8_t> information) {
  const size_t channel = LogicalChannelOf(information);
  const uint8_t sequence = (pcb >> kSequenceShiftI) & 0x01;
  // A refused block leaves the expected bit unchanged, so the host can send again with the same
  // one. On a fresh channel the accepted PCBs are 00h, then 40h, then 00h again.
  if ((pcb & kChainingBit) != 0 || sequence != expectedSequence_[channel] || information.empty()) {
    return RBlock(channel, kOtherError);
  }
  expectedSequence_[channel] ^= 0x01;
  const Bytes response = application_.Process(information).Encoded();
  const auto answerPcb = static_cast<uint8_t>(sendSequence_[channel] << kSequenceShiftI);
  sendSequence_[channel] ^= 0x01;
  return Sent(Block(answerPcb, response));
}

Bytes SimulatedSam::RBlock(size_t channel, uint8_t error) const {
  // With bit 1 expected and an EDC error this is 80h | 10h | 01h = 91h.
  return Block(static_cast<uint8_t>(kRBlock | expectedSequence_[channel] << kSequenceShiftR | error), {});
}

Bytes SimulatedSam::Sent(Bytes block) {
  lastBlock_ = block;
  return block;
}

}  // namespace sim
