/*
 * Finds families by searching the lists of the family files in order, and converts between baud
 * rates and register codes within each family's limits.
 */
#include "families/family_registry.h"

#include <algorithm>
#include <array>


namespace sim {

namespace {

using FamilyList = std::span<const FamilyProfile> (*)();
constexpr std::array<FamilyList, 9> kFamilyFiles = {
    KelvoFamilies,   CardisFamilies,      GemelFamilies,  PolyvantFamilies, BootloaderFamilies,
    UnknownFamilies, OlderCardisFamilies, NormisFamilies, PlurionFamilies,
};

// Baud rates by the code a reader keeps in its "Baud Rate" register.
constexpr std::array<int, 7> kBaudRatesByCode{9600, 19200, 38400, 57600, 115200, 230400, 460800};

int BaudRateForCode(uint8_t code) { return code < kBaudRatesByCode.size() ? kBaudRatesByCode[code] : 9600; }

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

// The result is dereferenced without a null check, so a row named "bootloader-1" must stay in the
// lists.
const FamilyProfile& SwitchedBootloaderFamily() { return *FindFamily("bootloader-1"); }

std::optional<uint8_t> BaudCodeFor(const FamilyProfile& family, int baudRate) {
  // The family's own limit ends the search: with a highest code of 4, 230400 (code 5) gives an
  // empty result.
  for (uint8_t code = 0; code <= family.maxBaudCode; ++code) {
    if (BaudRateForCode(code) == baudRate) return code;
  }
  return std::nullopt;
}

int BaudRateOf(const FamilyProfile& family, uint8_t registerValue) {
  // Mask 03h turns register value 06h into code 2, 38400. With mask 07h and a highest code of 4,
  // value 05h falls back to 9600.
  const uint8_t code = registerValue & family.baudCodeMask;
  return BaudRateForCode(code <= family.maxBaudCode ? code : 0);
}

}  // namespace sim
