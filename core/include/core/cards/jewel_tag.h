// Jewel tags: ISO 14443A tags whose commands carry the tag's UID and a
// CRC-16 (ISO/IEC 13239) and reach the tag one byte at a time, each byte in
// its own raw frame of the reader's "transfer data" command.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace cards::jewel {

using Uid = std::array<uint8_t, 4>;
// Command code, address, data byte, UID and the CRC low byte first.
using Command = std::array<uint8_t, 9>;
using Frame = std::array<uint8_t, 8>;

inline constexpr uint8_t kRid = 0x78;
inline constexpr uint8_t kRead = 0x01;
inline constexpr uint8_t kReadAll = 0x00;
inline constexpr uint8_t kWriteErase = 0x53;
inline constexpr uint8_t kWriteNoErase = 0x1A;

// The whole command with its CRC.
Command BuildCommand(uint8_t code, uint8_t address, uint8_t data, const Uid& uid);
// RID: code 78h, zeros in place of address, data and UID.
Command RidCommand();

enum class FramePosition {
  kFirst,   // the first byte of a command, sent as a 7-bit frame
  kMiddle,  // every further byte but the last
  kLast,    // the last byte: the reader then waits for the tag's answer
};
// The raw frame that carries one byte of a command.
Frame FrameOf(FramePosition position, uint8_t byte);
FramePosition PositionOf(size_t index, size_t count);

// A reply to a first or middle frame that lets the command go on: in the
// ASCII protocol its first or second character is "0"; in the binary
// protocol, whose reply is the byte itself, one of its two digits is 0.
bool FrameAccepted(std::span<const uint8_t> reply, bool ascii);

// The answer to a whole command as the reader delivers it: a count byte,
// then the tag's answer (its CRC checked and removed by the reader). RID
// answers the two header bytes and the four UID bytes.
inline constexpr size_t kRidAnswerSize = 7;
// The UID from the RID answer's bytes; empty when they are not an answer of
// that size.
std::optional<Uid> UidFromRidAnswer(std::span<const uint8_t> answer);

// A reply to "ISO ReqA" from a tag that answered: the binary reply is three
// bytes (count and ATQA), or the ASCII reply's first character is "0" or
// its second "2".
bool RequestAnswered(std::span<const uint8_t> reply, bool ascii);

}  // namespace cards::jewel
