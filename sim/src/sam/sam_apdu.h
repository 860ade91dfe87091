// APDUs to the simulated SAM and its responses.
#pragma once

#include <optional>
#include <span>

#include "crypto/des_cipher.h"

namespace sim {

struct SamApdu {
  uint8_t cla = 0;
  uint8_t ins = 0;
  uint8_t p1 = 0;
  uint8_t p2 = 0;
  Bytes data;       // sent with Lc
  bool le = false;  // Le followed

  // CLA INS P1 P2 [Lc data] [Le]; empty when the length bytes disagree
  // with the APDU's size.
  static std::optional<SamApdu> Parse(std::span<const uint8_t> bytes);
};

struct SamResponse {
  Bytes data;
  uint16_t status;

  static SamResponse Status(uint16_t status) { return {{}, status}; }
  // Data followed by the status word.
  Bytes Encoded() const;
};

// The logical channel in the class byte 80h-83h (0 for anything else).
size_t LogicalChannelOf(std::span<const uint8_t> apdu);

}  // namespace sim
