#include "reader/register_file.h"

#include "core/register/register_catalogue.h"

namespace sim {

namespace {

// Calls `visit(address, bit, entry)` for every flag bit of a row.
template <typename Visit>
void ForEachFlagBit(int row, Visit visit) {
  for (int index = 0; index < catalogue::kFlagRegisters; ++index) {
    const catalogue::RegisterPair& flagRegister = catalogue::FlagRegister(row, index);
    if (flagRegister.address == 0) continue;
    for (int bit = 0; bit < catalogue::kBitsPerFlagRegister; ++bit) {
      visit(flagRegister.address, static_cast<uint8_t>(bit), catalogue::FlagBit(row, index, bit));
    }
  }
}

template <typename Visit>
void ForEachRegisterSlot(int row, Visit visit) {
  for (int tab = 0; tab < catalogue::kRegisterTabs; ++tab) {
    for (int position = 0; position < catalogue::kSlotsPerTab; ++position) {
      const catalogue::RegisterEntry& entry = catalogue::RegisterSlot(row, tab, position);
      if (entry.address != 0) visit(entry);
    }
  }
}

}  // namespace

RegisterFile::RegisterFile(int catalogueRow, std::span<const uint8_t> deviceId)
    : row_(catalogueRow), deviceId_(deviceId.begin(), deviceId.end()) {
  RestoreFactoryDefaults();
}

void RegisterFile::RestoreFactoryDefaults() {
  ForEachRegisterSlot(row_, [this](const catalogue::RegisterEntry& entry) {
    memory_[entry.address] = entry.defaultValue;
  });
  for (int index = 0; index < catalogue::kFlagRegisters; ++index) {
    const catalogue::RegisterPair& pair = catalogue::FlagRegister(row_, index);
    if (pair.address != 0) memory_[pair.address] = pair.defaultValue;
  }
  for (int index = 0; index < catalogue::kOperationModeRegisters; ++index) {
    const catalogue::RegisterPair& pair = catalogue::OperationModeRegister(row_, index);
    if (pair.address != 0) memory_[pair.address] = pair.defaultValue;
  }
  for (size_t i = 0; i < deviceId_.size(); ++i) memory_[i] = deviceId_[i];
}

bool RegisterFile::Write(uint8_t address, uint8_t value) {
  if (address < deviceId_.size()) return false;
  memory_[address] = value;
  return true;
}

std::optional<uint8_t> RegisterFile::RegisterNamed(std::string_view name) const {
  std::optional<uint8_t> address;
  ForEachRegisterSlot(row_, [&](const catalogue::RegisterEntry& entry) {
    if (!address && entry.name == name) address = entry.address;
  });
  return address;
}

std::optional<FlagBitLocation> RegisterFile::FlagBitNamed(std::string_view name) const {
  std::optional<FlagBitLocation> location;
  ForEachFlagBit(row_, [&](uint8_t address, uint8_t bit, const catalogue::BitEntry& entry) {
    if (!location && entry.name == name) location = FlagBitLocation{address, bit};
  });
  return location;
}

bool RegisterFile::FlagSet(std::optional<FlagBitLocation> location) const {
  return location && (memory_[location->address] >> location->bit & 1) != 0;
}

void RegisterFile::SetFlag(FlagBitLocation location, bool on) {
  const auto mask = static_cast<uint8_t>(1u << location.bit);
  memory_[location.address] = on ? memory_[location.address] | mask : memory_[location.address] & ~mask;
}

std::optional<uint8_t> RegisterFile::RegisterWithImmediateId(uint8_t id) const {
  std::optional<uint8_t> address;
  if (id == catalogue::kNoImmediateId) return address;
  ForEachRegisterSlot(row_, [&](const catalogue::RegisterEntry& entry) {
    if (!address && entry.immediateId == id) address = entry.address;
  });
  return address;
}

std::vector<FlagBitLocation> RegisterFile::FlagBitsWithImmediateId(uint8_t id) const {
  std::vector<FlagBitLocation> bits;
  if (id == catalogue::kNoImmediateId) return bits;
  ForEachFlagBit(row_, [&](uint8_t address, uint8_t bit, const catalogue::BitEntry& entry) {
    if (entry.immediateId == id) bits.push_back({address, bit});
  });
  return bits;
}

}  // namespace sim
