/*
 * Keeps the register bytes and finds registers and flag bits by searching the layout, by name or
 * by immediate id. The layout is held by pointer and must outlive the object.
 */
#include "reader/register_file.h"

namespace sim {

RegisterFile::RegisterFile(const RegisterLayout& layout, std::span<const uint8_t> deviceId)
    : layout_(&layout), deviceId_(deviceId.begin(), deviceId.end()) {
  RestoreFactoryDefaults();
}

void RegisterFile::RestoreFactoryDefaults() {
  // The device ID is copied last, so it wins over a default at the same address. Addresses in
  // neither keep their value.
  for (const RegisterDefault& entry : layout_->registers) memory_[entry.address] = entry.value;
  for (size_t i = 0; i < deviceId_.size(); ++i) memory_[i] = deviceId_[i];
}

bool RegisterFile::Write(uint8_t address, uint8_t value) {
  if (address < deviceId_.size()) return false;
  memory_[address] = value;
  return true;
}

std::optional<uint8_t> RegisterFile::RegisterNamed(std::string_view name) const {
  for (const RegisterDefault& entry : layout_->registers) {
    // Unnamed entries have an empty name, so an empty query would otherwise match the first of
    // them.
    if (!name.empty() && entry.name == name) return entry.address;
  }
  return std::nullopt;
}

std::optional<FlagBitLocation> RegisterFile::FlagBitNamed(std::string_view name) const {
  for (const FlagBit& flag : layout_->flagBits) {
    if (!name.empty() && flag.name == name) return FlagBitLocation{flag.address, flag.bit};
  }
  return std::nullopt;
}

bool RegisterFile::FlagSet(std::optional<FlagBitLocation> location) const {
  // An absent location counts as a clear flag, so the result of FlagBitNamed can be passed in
  // unchecked.
  return location && (memory_[location->address] >> location->bit & 1) != 0;
}

void RegisterFile::SetFlag(FlagBitLocation location, bool on) {
  const auto mask = static_cast<uint8_t>(1u << location.bit);
  memory_[location.address] = on ? memory_[location.address] | mask : memory_[location.address] & ~mask;
}

std::optional<uint8_t> RegisterFile::RegisterWithImmediateId(uint8_t id) const {
  // Entries without an id carry this value and would otherwise match.
  if (id == kNoImmediateId) return std::nullopt;
  for (const RegisterDefault& entry : layout_->registers) {
    if (entry.immediateId == id) return entry.address;
  }
  return std::nullopt;
}

std::vector<FlagBitLocation> RegisterFile::FlagBitsWithImmediateId(uint8_t id) const {
  std::vector<FlagBitLocation> bits;
  if (id == kNoImmediateId) return bits;
  for (const FlagBit& flag : layout_->flagBits) {
    // Layout order is kept: SetFlagNow gives the first bit found the value's lowest bit.
    if (flag.immediateId == id) bits.push_back({flag.address, flag.bit});
  }
  return bits;
}

}  // namespace sim
