// The parts of a SAM's answer to reset (ISO/IEC 7816-3) that decide whether
// the engine must negotiate the transmission speed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace readerlib {

struct AnswerToReset {
  bool valid = false;          // initial byte 3Bh or 3Fh and every announced interface byte present
  std::optional<uint8_t> ta1;  // Fi/Di
  std::optional<uint8_t> ta2;  // present: specific mode, low nibble = its protocol

  bool SpecificMode() const { return ta2.has_value(); }
  // Specific mode with T=1 at the given speed: no PPS exchange is needed.
  bool SpecificT1At(uint8_t speed) const;
};

AnswerToReset ParseAnswerToReset(std::span<const uint8_t> bytes);

}  // namespace readerlib
