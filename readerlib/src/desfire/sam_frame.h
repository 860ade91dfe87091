// Frames of the reader's SAM command "e": block length, control byte,
// parameter byte, speed byte, then the block for the SAM. APDUs travel in
// T=1 blocks (NAD, PCB, LEN, information field, LRC).
#pragma once

#include <cstdint>
#include <span>

#include "desfire/outcome.h"

namespace readerlib {

struct SamFrameHeader {
  uint8_t control;
  uint8_t parameter;
  uint8_t speed;
};

inline constexpr uint8_t kSamControlExchange = 0x08;
inline constexpr uint8_t kSamControlActivate = 0x09;
inline constexpr uint8_t kSamControlOff = 0x02;
inline constexpr uint8_t kSamParameter = 0x10;
inline constexpr uint8_t kSamActivationSpeed = 0x11;  // while activating and during the PPS exchange

inline constexpr SamFrameHeader kSamOffHeader{kSamControlOff, 0x00, 0x00};
inline constexpr SamFrameHeader kSamActivateHeader{kSamControlActivate, kSamParameter, kSamActivationSpeed};
inline constexpr SamFrameHeader kSamPpsHeader{kSamControlExchange, kSamParameter, kSamActivationSpeed};
inline constexpr SamFrameHeader ExchangeHeader(uint8_t speed) { return {kSamControlExchange, kSamParameter, speed}; }

inline constexpr size_t kT1HeaderSize = 3;  // NAD, PCB, LEN
inline constexpr size_t kT1MinimumBlock = 5;
inline constexpr uint8_t kT1Nad = 0x00;

ByteString SamFrame(const SamFrameHeader& header, std::span<const uint8_t> block);

// XOR of all bytes; a block with its LRC gives 0.
uint8_t Lrc(std::span<const uint8_t> bytes);

// NAD 00h, the PCB, LEN, the information field and the LRC.
ByteString T1Block(uint8_t pcb, std::span<const uint8_t> information);

// The information field of a T=1 block from the SAM. "T" for no reply,
// "F" for a block that is too short or whose LEN disagrees with its size,
// "C" for a wrong LRC.
Result<ByteString> UnwrapT1Block(std::span<const uint8_t> block);

}  // namespace readerlib
