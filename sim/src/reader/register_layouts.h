// What a real reader holds in its EEPROM registers after a factory reset:
// one layout per firmware version, with the default of every register, the
// immediate ids that "og" and "of" reach, and the registers and flag bits
// the simulated reader itself acts on.
//
// The simulator keeps these facts itself instead of taking them from the
// desktop program's register catalogue, as it keeps its own DES chaining: a
// misreading in that catalogue must show up as a failing test against this
// independent reader, not be copied into the reader it is tested against.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace sim {

inline constexpr uint8_t kNoImmediateId = 0xFF;

// A register with its factory default. Only the registers the simulated
// reader acts on carry a name.
struct RegisterDefault {
  uint8_t address = 0;
  uint8_t value = 0;
  uint8_t immediateId = kNoImmediateId;
  std::string_view name = {};
};

// A flag bit that has a name the simulated reader acts on, an immediate id,
// or both. Both bits of a two-bit field carry the field's immediate id.
struct FlagBit {
  uint8_t address = 0;
  uint8_t bit = 0;
  uint8_t immediateId = kNoImmediateId;
  std::string_view name = {};
};

struct RegisterLayout {
  std::string_view versionPrefix;
  std::span<const RegisterDefault> registers;  // value, flag and operation-mode registers
  std::span<const FlagBit> flagBits;
};

// The first layout whose prefix begins the version text; none for readers
// without registers.
const RegisterLayout* RegisterLayoutForVersion(std::string_view versionText);

}  // namespace sim
