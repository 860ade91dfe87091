// The firmware families the simulator can play, by option name.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "families/family_profile.h"

namespace sim {

// Rows of each family file.
std::span<const FamilyProfile> KelvoFamilies();
std::span<const FamilyProfile> CardisFamilies();
std::span<const FamilyProfile> GemelFamilies();
std::span<const FamilyProfile> PolyvantFamilies();
std::span<const FamilyProfile> BootloaderFamilies();
std::span<const FamilyProfile> UnknownFamilies();
std::span<const FamilyProfile> OlderCardisFamilies();
std::span<const FamilyProfile> NormisFamilies();
std::span<const FamilyProfile> PlurionFamilies();

// The family of an option name such as "gemel-2.3"; null when there is none.
const FamilyProfile* FindFamily(std::string_view name);

// The family's readers carry a SAM slot (they have the SAM command).
bool HasSamSlot(const FamilyProfile& family);

// The bootloader an application firmware starts with "%" 02 PIN.
const FamilyProfile& SwitchedBootloaderFamily();

// The baud code of a rate in this family's "Baud Rate" register; empty when
// the family cannot run at that rate.
std::optional<uint8_t> BaudCodeFor(const FamilyProfile& family, int baudRate);
// The rate of a code in the family's register; 9600 for codes it lacks.
int BaudRateOf(const FamilyProfile& family, uint8_t registerValue);

}  // namespace sim
