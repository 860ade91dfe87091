/*
 * Holds what the file types share: changing the settings, answering them with the type's own bytes
 * last, and rounding sizes to memory blocks.
 */
#include "cards/desfire_file.h"

namespace sim {

namespace {

constexpr size_t kMemoryBlock = 32;

}  // namespace

void DesfireFile::ChangeSettings(uint8_t comSet, DesfireAccess access) {
  comSet_ = comSet;
  access_ = access;
}

Bytes DesfireFile::Settings() const {
  const auto access = access_.ToWire();
  Bytes settings{static_cast<uint8_t>(type_), comSet_, access[0], access[1]};
  const Bytes typeSettings = TypeSettings();
  settings.insert(settings.end(), typeSettings.begin(), typeSettings.end());
  return settings;
}

// Rounds up: 1 and 32 bytes take 32, 33 take 64, 0 takes none.
size_t MemoryBlocksFor(size_t bytes) { return (bytes + kMemoryBlock - 1) / kMemoryBlock * kMemoryBlock; }

}  // namespace sim
