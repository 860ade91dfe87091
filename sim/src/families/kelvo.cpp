// Kelvo readers: low-frequency tags, registers and the user port; no value
// blocks, no transparent command, no immediate settings ("og"/"of"), no "ox".
#include <array>

#include "families/family_registry.h"

namespace sim {

namespace {

constexpr std::array<WireCommand, 18> kKelvoCommands = {{
    {"x", Op::kReset},          {"s", Op::kSelect},          {"v", Op::kVersion},
    {"pon", Op::kAntennaOn},    {"poff", Op::kAntennaOff},   {"pr", Op::kReadUserPort},
    {"pw", Op::kWriteUserPort}, {"rp", Op::kReadRegister},   {"wp", Op::kWriteRegister},
    {"c", Op::kContinuousRead}, {"l", Op::kLogin},           {"rb", Op::kReadBlock},
    {"wb", Op::kWriteBlock},    {"dg", Op::kLedGreen},       {"dr", Op::kLedRed},
    {"dn", Op::kLedOff},        {"g", Op::kStationScan},     {".", Op::kStop},
}};

// Kelvo runs at the baud codes up to 115200.
constexpr std::array<FamilyProfile, 2> kKelvo = {{
    {.name = "kelvo-1.0", .versionText = "Kelvo 1.05", .commands = kKelvoCommands, .maxBaudCode = 4},
    {.name = "kelvo-1", .versionText = "Kelvo 1.20", .commands = kKelvoCommands, .maxBaudCode = 4},
}};

}  // namespace

std::span<const FamilyProfile> KelvoFamilies() { return kKelvo; }

}  // namespace sim
