/*
 * Simulates the register store of a reader chip, with a separate register list for each pair of
 * antenna and tag type. The constructor fills the lists with factory values, and Escape then reads
 * or changes them by request. A request is a code byte, a four-byte length and the payload; Escape
 * checks the frame, while the two register methods check the payload. An empty optional means
 * refused, whereas an empty vector is a success with nothing to return.
 */
#include "rc632_chip.h"

namespace simpcsc {
namespace {

constexpr uint8_t kEscapeRead = 0xE0;
constexpr uint8_t kEscapeWrite = 0xE1;
constexpr uint8_t kEscapeAntennas = 0xE2;
constexpr uint8_t kTagBlockBase = 0x80;
constexpr size_t kHeaderSize = 5;

// Factory register values per tag type (ISO 14443 A, ISO 14443 B, ISO 15693,
// KESTRA): transmitter, coder, receiver and CRC set-up.
struct RegisterDefault {
  uint8_t reg;
  std::array<uint8_t, Rc632Chip::kTagTypes> values;
};
constexpr std::array<RegisterDefault, 10> kDefaults = {{
    {0x11, {0x5B, 0x4B, 0x4B, 0x5B}},
    {0x12, {0x3F, 0x3F, 0x3F, 0x3F}},
    {0x13, {0x3F, 0x06, 0x03, 0x3F}},
    {0x14, {0x19, 0x20, 0x2F, 0x19}},
    {0x15, {0x13, 0x13, 0x3F, 0x13}},
    {0x19, {0x73, 0x73, 0x8B, 0x73}},
    {0x1A, {0x08, 0x19, 0x34, 0x08}},
    {0x1B, {0xAD, 0xAD, 0xCD, 0xAD}},
    {0x1C, {0xFF, 0x68, 0xFF, 0xFF}},
    {0x22, {0x03, 0x2C, 0x2C, 0x03}},
}};

// The length is little-endian: 06 00 00 00 is 6. The caller must have checked that five bytes are
// there. Each byte is widened before its shift, so a high top byte cannot overflow a signed int.
uint32_t PayloadLength(std::span<const uint8_t> request) {
  return static_cast<uint32_t>(request[1]) | static_cast<uint32_t>(request[2]) << 8 |
         static_cast<uint32_t>(request[3]) << 16 | static_cast<uint32_t>(request[4]) << 24;
}

}  // namespace

Rc632Chip::Rc632Chip() {
  for (auto& antenna : m_registers) {
    for (int tag = 0; tag < kTagTypes; ++tag) {
      for (const RegisterDefault& entry : kDefaults) {
        antenna[static_cast<size_t>(tag)].emplace_back(entry.reg, entry.values[static_cast<size_t>(tag)]);
      }
    }
  }
}

// An index out of range leaves the earlier selection in place. Register requests do not use this
// selection; they carry their own antenna number.
bool Rc632Chip::SelectAntenna(int antenna) {
  if (antenna < 0 || antenna >= kAntennas) return false;
  m_antenna = antenna;
  return true;
}

std::optional<std::vector<uint8_t>> Rc632Chip::Escape(std::span<const uint8_t> request) {
  if (request.size() < kHeaderSize) return std::nullopt;
  const uint32_t length = PayloadLength(request);
  // Subtracting on the right, after the size check above, avoids the overflow that adding the
  // header size to a huge length could cause. Bytes beyond the stated length are ignored.
  if (length > request.size() - kHeaderSize) return std::nullopt;
  const std::span<const uint8_t> payload = request.subspan(kHeaderSize, length);
  switch (request[0]) {
    case kEscapeAntennas:
      return std::vector<uint8_t>{static_cast<uint8_t>(kAntennas)};
    case kEscapeRead:
      return ReadRegisters(payload);
    case kEscapeWrite:
      return WriteRegisters(payload);
    default:
      return std::nullopt;
  }
}

// One block per tag type: tag 80h + type, length, register/value pairs.
std::optional<std::vector<uint8_t>> Rc632Chip::ReadRegisters(std::span<const uint8_t> payload) const {
  // The empty test has to come first, since payload[0] is read right after it.
  if (payload.empty() || payload[0] >= kAntennas) return std::nullopt;
  std::vector<uint8_t> reply;
  for (int tag = 0; tag < kTagTypes; ++tag) {
    const Registers& registers = m_registers[payload[0]][static_cast<size_t>(tag)];
    reply.push_back(static_cast<uint8_t>(kTagBlockBase + tag));
    // Counts bytes, not pairs: the ten factory registers give 20.
    reply.push_back(static_cast<uint8_t>(2 * registers.size()));
    for (const auto& [reg, value] : registers) reply.insert(reply.end(), {reg, value});
  }
  return reply;
}

// Antenna, 80h + tag type, 2n, then n register/value pairs. A register the
// list does not hold yet is added to it.
std::optional<std::vector<uint8_t>> Rc632Chip::WriteRegisters(std::span<const uint8_t> payload) {
  if (payload.size() < 3 || payload[0] >= kAntennas) return std::nullopt;
  // Computed as an int, so a byte below 80h turns negative and is refused below: 7Fh gives -1.
  const int tag = payload[1] - kTagBlockBase;
  const size_t pairBytes = payload[2];
  // Everything is checked before the first change, so a refused request leaves the registers as
  // they were.
  if (tag < 0 || tag >= kTagTypes || pairBytes % 2 != 0 || payload.size() < 3 + pairBytes) return std::nullopt;
  Registers& registers = m_registers[payload[0]][static_cast<size_t>(tag)];
  // For example, 00 81 02 12 30 sets register 12h to 30h for ISO 14443 B on antenna 0, in place of
  // the factory 3Fh.
  for (size_t i = 3; i < 3 + pairBytes; i += 2) {
    bool found = false;
    for (auto& [reg, value] : registers) {
      if (reg == payload[i]) {
        value = payload[i + 1];
        found = true;
      }
    }
    if (!found) registers.emplace_back(payload[i], payload[i + 1]);
  }
  return std::vector<uint8_t>{};
}

}  // namespace simpcsc
