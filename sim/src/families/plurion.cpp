// PLURION 0: no registers, no "select"; LEDs, block reads and writes
// "r"/"w". Its lines end with LF CR and its "?" has no line end.
#include <array>

#include "families/family_registry.h"

namespace sim {

namespace {

constexpr std::array<WireCommand, 12> kPlurion0Commands = {{
    {"x", Op::kReset},   {"v", Op::kVersion},    {"p", Op::kAntennaOff},  {"c", Op::kContinuousRead},
    {"l", Op::kLogin},   {"r", Op::kReadData},   {"w", Op::kWriteData},   {"dg", Op::kLedGreen},
    {"dr", Op::kLedRed}, {"dn", Op::kLedOff},    {"g", Op::kStationScan}, {".", Op::kStop},
}};

constexpr std::array<FamilyProfile, 1> kPlurion0 = {{
    {.name = "plurion-0",
     .versionText = "PLURION 0.3",
     .commands = kPlurion0Commands,
     .baudCodeMask = 0x03,
     .maxBaudCode = 3,
     .deviceIdRegisters = 0,
     .lineEndLfCr = true},
}};

}  // namespace

std::span<const FamilyProfile> PlurionFamilies() { return kPlurion0; }

}  // namespace sim
