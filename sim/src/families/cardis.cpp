// Cardis readers: Mifare with value blocks and the transparent command; no
// LEDs, no lock, no highspeed select, no "ox"/"og"/"of"; registers through
// "re"/"we" with the line settings in 04h-06h.
#include <array>

#include "families/family_registry.h"

namespace sim {

namespace {

constexpr std::array<WireCommand, 23> kCardisCommands = {{
    {"x", Op::kReset},           {"s", Op::kSelect},          {"v", Op::kVersion},
    {"pon", Op::kAntennaOn},     {"poff", Op::kAntennaOff},   {"pr", Op::kReadUserPort},
    {"pw", Op::kWriteUserPort},  {"re", Op::kReadRegister},   {"we", Op::kWriteRegister},
    {"wm", Op::kWriteMasterKey}, {"m", Op::kMulti},           {"c", Op::kContinuousRead},
    {"t", Op::kTransparent},     {"l", Op::kLogin},           {"rb", Op::kReadBlock},
    {"wb", Op::kWriteBlock},     {"rv", Op::kReadValue},      {"wv", Op::kWriteValue},
    {"+", Op::kIncrementValue},  {"-", Op::kDecrementValue},  {"=", Op::kCopyValue},
    {"g", Op::kStationScan},     {".", Op::kStop},
}};

// Cardis keeps its baud code in bits 0-1: up to 57600.
constexpr std::array<FamilyProfile, 1> kCardis = {{
    {.name = "cardis-1",
     .versionText = "Cardis 1.04",
     .commands = kCardisCommands,
     .baudCodeMask = 0x03,
     .maxBaudCode = 3,
     .deviceIdRegisters = 4},
}};

}  // namespace

std::span<const FamilyProfile> CardisFamilies() { return kCardis; }

}  // namespace sim
