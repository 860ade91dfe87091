// The RC632 reader chip of the simulated PC/SC reader: for each antenna and
// tag type the register values the reader applies, read and written
// through the vendor escape.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace simpcsc {

class Rc632Chip {
 public:
  static constexpr int kAntennas = 2;
  static constexpr int kTagTypes = 4;

  Rc632Chip();

  // Answers one escape request (command byte, 32-bit little-endian payload
  // length, payload); nullopt when the request is malformed or refused.
  std::optional<std::vector<uint8_t>> Escape(std::span<const uint8_t> request);

  bool FieldOn() const { return m_fieldOn; }
  void SetField(bool on) { m_fieldOn = on; }
  int Antenna() const { return m_antenna; }
  bool SelectAntenna(int antenna);

 private:
  using Registers = std::vector<std::pair<uint8_t, uint8_t>>;

  std::optional<std::vector<uint8_t>> ReadRegisters(std::span<const uint8_t> payload) const;
  std::optional<std::vector<uint8_t>> WriteRegisters(std::span<const uint8_t> payload);

  std::array<std::array<Registers, kTagTypes>, kAntennas> m_registers;
  bool m_fieldOn = false;
  int m_antenna = 0;
};

}  // namespace simpcsc
