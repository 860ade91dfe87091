// The RC632 escape of PC/SC readers with an RC632 reader chip: requests
// sent through the vendor control code, the register read answer, and the
// reader APDUs that switch the RF field and the antenna.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace pcsc::rc632 {

inline constexpr uint8_t kRead = 0xE0;
inline constexpr uint8_t kWrite = 0xE1;
inline constexpr uint8_t kAntennas = 0xE2;
// Every request has this size, zero-filled beyond its content.
inline constexpr size_t kRequestSize = 519;
inline constexpr size_t kMaxPayload = kRequestSize - 5;
// Blocks of the read answer and the write request carry 80h + tag type.
inline constexpr uint8_t kTagTypeBase = 0x80;

inline constexpr const char* kFieldOnApdu = "FF924000";
inline constexpr const char* kFieldOffApdu = "FF920000";

using RegisterValues = std::vector<std::pair<uint8_t, uint8_t>>;

// Command byte, payload length (32 bits, little-endian), payload; the
// payload is cut at kMaxPayload.
std::vector<uint8_t> Request(uint8_t command, std::span<const uint8_t> payload);

// The (register, value) pairs of the read answer's block for `tagType`.
// Blocks are tag, length, data; pairs stop at the end of the block and of
// the answer, so an odd block length or a block running past the answer
// gives only its complete pairs.
RegisterValues RegistersOfTagType(std::span<const uint8_t> answer, int tagType);

// Write payload: antenna, 80h + tag type, 2n, then the n pairs.
std::vector<uint8_t> WritePayload(uint8_t antenna, int tagType, const RegisterValues& values);

// "FF9A048" followed by the antenna digit ('0' ORed with the index).
std::string AntennaSelectApdu(int antenna);

}  // namespace pcsc::rc632
