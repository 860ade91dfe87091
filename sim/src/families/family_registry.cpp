#include "families/family_registry.h"

#include <algorithm>
#include <array>

#include "core/register/register_catalogue.h"

namespace sim {

namespace {

using FamilyList = std::span<const FamilyProfile> (*)();
constexpr std::array<FamilyList, 9> kFamilyFiles = {
    KelvoFamilies,   CardisFamilies,      GemelFamilies,  PolyvantFamilies, BootloaderFamilies,
    UnknownFamilies, OlderCardisFamilies, NormisFamilies, PlurionFamilies,
};

}  // namespace

const FamilyProfile* FindFamily(std::string_view name) {
  for (FamilyList list : kFamilyFiles) {
    for (const FamilyProfile& family : list()) {
      if (family.name == name) return &family;
    }
  }
  return nullptr;
}

bool HasSamSlot(const FamilyProfile& family) {
  return std::any_of(family.commands.begin(), family.commands.end(),
                     [](const WireCommand& command) { return command.op == Op::kSam; });
}

const FamilyProfile& SwitchedBootloaderFamily() { return *FindFamily("bootloader-1"); }

std::optional<uint8_t> BaudCodeFor(const FamilyProfile& family, int baudRate) {
  for (uint8_t code = 0; code <= family.maxBaudCode; ++code) {
    if (catalogue::BaudRateForCode(code) == baudRate) return code;
  }
  return std::nullopt;
}

int BaudRateOf(const FamilyProfile& family, uint8_t registerValue) {
  const uint8_t code = registerValue & family.baudCodeMask;
  return catalogue::BaudRateForCode(code <= family.maxBaudCode ? code : 0);
}

}  // namespace sim
