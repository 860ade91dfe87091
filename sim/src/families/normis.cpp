// Normis 0.9v: tag-type selection, LEDs, block reads and writes "r"/"w";
// registers through "rp"/"WP" with the line settings in 0Ah-0Ch (baud code
// in bits 0-1: up to 57600), laid out as on Kelvo 1.0 readers.
#include <array>

#include "families/family_registry.h"

namespace sim {

namespace {

constexpr std::array<WireCommand, 27> kNormisCommands = {{
    {"x", Op::kReset},          {"s", Op::kSelect},         {"v", Op::kVersion},
    {"pon", Op::kAntennaOn},    {"poff", Op::kAntennaOff},  {"om", Op::kUseTagType},
    {"oz", Op::kUseTagType},    {"oa", Op::kUseTagType},    {"ot", Op::kUseTagType},
    {"ov", Op::kUseTagType},    {"oi", Op::kUseTagType},    {"os", Op::kUseTagType},
    {"k", Op::kLockBlock},      {"pr", Op::kReadUserPort},  {"pw", Op::kWriteUserPort},
    {"rp", Op::kReadRegister},  {"WP", Op::kWriteRegister}, {"m", Op::kMulti},
    {"c", Op::kContinuousRead}, {"t", Op::kTransparent},    {"r", Op::kReadData},
    {"w", Op::kWriteData},      {"dg", Op::kLedGreen},      {"dr", Op::kLedRed},
    {"dn", Op::kLedOff},        {"g", Op::kStationScan},    {".", Op::kStop},
}};

constexpr std::array<FamilyProfile, 1> kNormis = {{
    {.name = "normis-0.9",
     .versionText = "Normis 0.9v",
     .commands = kNormisCommands,
     .baudCodeMask = 0x03,
     .maxBaudCode = 3,
     .deviceIdRegisters = 5,
     .registerLayout = "Kelvo 1.0"},
}};

}  // namespace

std::span<const FamilyProfile> NormisFamilies() { return kNormis; }

}  // namespace sim
