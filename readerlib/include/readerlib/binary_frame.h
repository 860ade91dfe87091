// The binary protocol's frame: start byte, address, length, payload, XOR
// check byte, end byte. Shared by the host side and the reader simulator.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

inline constexpr uint8_t kFrameStart = 0x02;      // payload up to 256 bytes
inline constexpr uint8_t kFrameStartLong = 0x82;  // payload of 257 to 512 bytes
inline constexpr uint8_t kFrameEnd = 0x03;
inline constexpr int kFrameMaxPayload = 512;

// Builds one frame for `address`. Empty when the payload is empty or longer
// than kFrameMaxPayload.
std::vector<uint8_t> EncodeBinaryFrame(uint8_t address, std::span<const uint8_t> payload);

// The payload length that a start byte and length byte announce.
int FramePayloadLength(uint8_t start, uint8_t length);
