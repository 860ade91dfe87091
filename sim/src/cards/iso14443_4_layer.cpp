/*
 * Runs the card's side of the block protocol as a small state machine. Activate sets the CID and
 * block number, Receive strips the PCB and CID and filters by address, and Answer acts on the
 * block type. Each I-block answer is kept in lastBlock_ so that an R-block can have it repeated.
 * An empty result means the card stays silent.
 */
#include "cards/iso14443_4_layer.h"

namespace sim {

namespace {

constexpr uint8_t kBlockNumberBit = 0x01;
constexpr uint8_t kNadFollowsBit = 0x04;
constexpr uint8_t kCidFollowsBit = 0x08;
constexpr uint8_t kChainingBit = 0x10;
constexpr uint8_t kNakBit = 0x10;

constexpr uint8_t kIBlock = 0x02;
constexpr uint8_t kIBlockMask = 0xE2;
constexpr uint8_t kRBlock = 0xA2;
// Leaves out bit 10h, so R(ACK) and R(NAK) both match: B2h & E6h = A2h.
constexpr uint8_t kRBlockMask = 0xE6;
constexpr uint8_t kSBlock = 0xC2;
constexpr uint8_t kSBlockMask = 0xC7;
constexpr uint8_t kSKindMask = 0x30;
constexpr uint8_t kSDeselect = 0x00;

constexpr uint8_t kInstructionSelect = 0xA4;
constexpr size_t kApduHeaderSize = 4;

}  // namespace

std::vector<uint8_t> AnswerApdu(std::span<const uint8_t> apdu) {
  if (apdu.size() < kApduHeaderSize) return {0x67, 0x00};
  if (apdu[1] == kInstructionSelect) return {0x90, 0x00};
  return {0x6D, 0x00};
}

void Iso14443Layer4::Activate(uint8_t cid) {
  active_ = true;
  cid_ = cid;
  blockNumber_ = 1;
  // Keeps an R-block that follows a new activation from repeating an answer of the previous one.
  lastBlock_.clear();
}

std::optional<std::vector<uint8_t>> Iso14443Layer4::Receive(std::span<const uint8_t> block) {
  if (!active_ || block.empty()) return std::nullopt;
  const uint8_t pcb = block[0];
  std::span<const uint8_t> rest = block.subspan(1);
  const bool withCid = (pcb & kCidFollowsBit) != 0;
  uint8_t cid = 0;
  if (withCid) {
    if (rest.empty()) return std::nullopt;
    cid = rest[0];
    rest = rest.subspan(1);
  }
  // A block without a CID counts as CID 0, so a card activated with CID 5 ignores it.
  if (cid != cid_) return std::nullopt;
  return Answer(pcb, withCid, rest);
}

std::optional<std::vector<uint8_t>> Iso14443Layer4::Answer(uint8_t pcb, bool withCid,
                                                           std::span<const uint8_t> information) {
  const auto build = [&](uint8_t answerPcb, std::span<const uint8_t> payload) {
    // The answer carries a CID only when the request did.
    std::vector<uint8_t> answer{static_cast<uint8_t>(answerPcb | (withCid ? kCidFollowsBit : 0))};
    if (withCid) answer.push_back(cid_);
    answer.insert(answer.end(), payload.begin(), payload.end());
    return answer;
  };
  if ((pcb & kIBlockMask) == kIBlock) {
    if ((pcb & kChainingBit) != 0) return std::nullopt;
    if ((pcb & kNadFollowsBit) != 0) {
      if (information.empty()) return std::nullopt;
      information = information.subspan(1);
    }
    // After activation the number is 1, so the first I-block turns it to 0 and the answer's PCB is
    // 02h, or 0Ah with a CID. The number in the request is not compared.
    blockNumber_ ^= kBlockNumberBit;
    lastBlock_ = build(static_cast<uint8_t>(kIBlock | blockNumber_), AnswerApdu(information));
    return lastBlock_;
  }
  if ((pcb & kRBlockMask) == kRBlock) {
    const uint8_t number = pcb & kBlockNumberBit;
    // Repeating leaves the block number alone and does not run the APDU again.
    if (number == blockNumber_ && !lastBlock_.empty()) return lastBlock_;
    return build(static_cast<uint8_t>(kRBlock | blockNumber_), {});
  }
  // An S(WTX) such as F2h matches the S-block mask, but its kind bits are 30h, so it falls through
  // to silence.
  if ((pcb & kSBlockMask) == kSBlock && (pcb & kSKindMask) == kSDeselect) {
    active_ = false;
    return build(kSBlock, {});
  }
  return std::nullopt;
}

}  // namespace sim
