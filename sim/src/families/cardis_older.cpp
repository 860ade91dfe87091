// Older Cardis firmware: Cardis 0.15 and Cardis 0.14. Block reads and
// writes are "r"/"w"; no LEDs. Cardis 0.14 has no version command: it
// answers "v" with "?" in the ASCII protocol and not at all in frames.
// Registers as Cardis 1 (line settings in 04h-06h).
#include <array>

#include "families/family_registry.h"

namespace sim {

namespace {

constexpr std::array<WireCommand, 23> kCardis015Commands = {{
    {"x", Op::kReset},           {"s", Op::kSelect},         {"v", Op::kVersion},
    {"pon", Op::kAntennaOn},     {"poff", Op::kAntennaOff},  {"oa", Op::kUseTagType},
    {"ob", Op::kUseTagType},     {"ot", Op::kUseTagType},    {"pr", Op::kReadUserPort},
    {"pw", Op::kWriteUserPort},  {"re", Op::kReadRegister},  {"we", Op::kWriteRegister},
    {"wm", Op::kWriteMasterKey}, {"m", Op::kMulti},          {"c", Op::kContinuousRead},
    {"t", Op::kTransparent},     {"l", Op::kLogin},          {"r", Op::kReadData},
    {"w", Op::kWriteData},       {"g", Op::kStationScan},    {".", Op::kStop},
    {"rv", Op::kReadValue},      {"wv", Op::kWriteValue},
}};

constexpr std::array<WireCommand, 19> kCardis014Commands = {{
    {"x", Op::kReset},          {"s", Op::kSelect},          {"pon", Op::kAntennaOn},
    {"poff", Op::kAntennaOff},  {"pr", Op::kReadUserPort},   {"pw", Op::kWriteUserPort},
    {"re", Op::kReadRegister},  {"we", Op::kWriteRegister},  {"wm", Op::kWriteMasterKey},
    {"m", Op::kMulti},          {"c", Op::kContinuousRead},  {"t", Op::kTransparent},
    {"l", Op::kLogin},          {"r", Op::kReadData},        {"w", Op::kWriteData},
    {"g", Op::kStationScan},    {".", Op::kStop},            {"rv", Op::kReadValue},
    {"wv", Op::kWriteValue},
}};

constexpr std::array<FamilyProfile, 2> kOlderCardis = {{
    {.name = "cardis-0.15",
     .versionText = "Cardis 0.15d",
     .commands = kCardis015Commands,
     .baudCodeMask = 0x03,
     .maxBaudCode = 3,
     .deviceIdRegisters = 4,
     .registerLayout = "Cardis 1"},
    {.name = "cardis-0.14",
     .versionText = "",
     .commands = kCardis014Commands,
     .baudCodeMask = 0x03,
     .maxBaudCode = 3,
     .deviceIdRegisters = 4,
     .registerLayout = "Cardis 1",
     .answersUnknownFrames = false},
}};

}  // namespace

std::span<const FamilyProfile> OlderCardisFamilies() { return kOlderCardis; }

}  // namespace sim
