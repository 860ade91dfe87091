// How one simulated reader is set up at start (the --reader options).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "families/family_profile.h"

namespace sim {

struct ReaderConfig {
  const FamilyProfile* family = nullptr;
  std::string version;  // empty: the family's version text
  int baudRate = 9600;
  std::optional<uint8_t> protocol;  // empty: the family's default
  uint8_t station = 0x01;
  bool statusByte = false;
  std::optional<bool> autoStart;  // empty: the family's factory default
  std::array<uint8_t, 4> bootloaderPin = {0x00, 0x00, 0x00, 0x00};
  // The bootloader answers "R" to this frame of a transfer; empty: never.
  std::optional<int> bootloaderFrames;
  // The version text of the application firmware after a complete transfer;
  // empty: the version stays as it was.
  std::string updatedVersion;
  int index = 0;  // position on the line, which makes its device ID unique
  // The reader sends the UID of a card that enters its field by itself.
  bool reportUid = false;
};

// Line settings a reader answers at.
struct CommSettings {
  int baudRate = 9600;
  uint8_t protocol = 0;  // 0 ASCII, 1 binary
  uint8_t station = 0x01;
  bool statusByte = false;

  bool Binary() const { return protocol == 1; }
};

}  // namespace sim
