// A reader's EEPROM registers: 256 bytes, filled with the factory defaults
// of the reader's register layout and its fixed device ID.
//
// The simulated reader finds the registers and flag bits it acts on by
// their names in the layout.
#pragma once

#include "reader/register_layouts.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace sim {

struct FlagBitLocation {
  uint8_t address = 0;
  uint8_t bit = 0;
};

class RegisterFile {
 public:
  // `deviceId` fills registers 00h upwards and cannot be written.
  RegisterFile(const RegisterLayout& layout, std::span<const uint8_t> deviceId);

  uint8_t Read(uint8_t address) const { return memory_[address]; }
  // False for the read-only device-ID registers.
  bool Write(uint8_t address, uint8_t value);
  void RestoreFactoryDefaults();

  // Address of the register of this name.
  std::optional<uint8_t> RegisterNamed(std::string_view name) const;
  // Location of the flag bit of this name.
  std::optional<FlagBitLocation> FlagBitNamed(std::string_view name) const;
  bool FlagSet(std::optional<FlagBitLocation> location) const;
  void SetFlag(FlagBitLocation location, bool on);

  // Targets of the immediate ids of "og" (a register) and "of" (one flag
  // bit, or the two bits of a two-bit field).
  std::optional<uint8_t> RegisterWithImmediateId(uint8_t id) const;
  std::vector<FlagBitLocation> FlagBitsWithImmediateId(uint8_t id) const;

 private:
  const RegisterLayout* layout_;
  std::vector<uint8_t> deviceId_;
  std::array<uint8_t, 256> memory_{};
};

}  // namespace sim
