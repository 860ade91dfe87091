// Gemel readers: ISO 14443 A/B and SR176, Mifare with value blocks, the
// transparent command, the SAM slot, immediate settings and the firmware
// switch.
#include <array>

#include "families/family_registry.h"

namespace sim {

namespace {

// All Gemel rows below share this table, so a change here reaches every version. The "e" entry is
// what makes HasSamSlot true for them. Keep the array size in step with the entries: a size too
// large still compiles and leaves entries with empty text and kReset, the first Op value.
constexpr std::array<WireCommand, 37> kGemelCommands = {{
    {"x", Op::kReset},           {"s", Op::kSelect},            {"v", Op::kVersion},
    {"pon", Op::kAntennaOn},     {"poff", Op::kAntennaOff},     {"oa", Op::kUseTagType},
    {"ob", Op::kUseTagType},     {"ot", Op::kUseTagType},       {"os", Op::kUseTagType},
    {"k", Op::kLockBlock},       {"pr", Op::kReadUserPort},     {"pw", Op::kWriteUserPort},
    {"rp", Op::kReadRegister},   {"wp", Op::kWriteRegister},    {"wm", Op::kWriteMasterKey},
    {"m", Op::kMulti},           {"c", Op::kContinuousRead},    {"t", Op::kTransparent},
    {"l", Op::kLogin},           {"rb", Op::kReadBlock},        {"wb", Op::kWriteBlock},
    {"rv", Op::kReadValue},      {"wv", Op::kWriteValue},       {"+", Op::kIncrementValue},
    {"-", Op::kDecrementValue},  {"=", Op::kCopyValue},         {"dg", Op::kLedGreen},
    {"dr", Op::kLedRed},         {"dn", Op::kLedOff},           {"h", Op::kHighspeedSelect},
    {"ox", Op::kApplySettings},  {"og", Op::kSetRegisterNow},   {"of", Op::kSetFlagNow},
    {"g", Op::kStationScan},     {".", Op::kStop},              {"%", Op::kFirmware},
    {"e", Op::kSam},
}};

// The rows differ in name and version text alone and take the other members from the defaults in
// FamilyProfile: baud codes up to 6 (460800), five device-ID registers and the ASCII protocol.
constexpr std::array<FamilyProfile, 5> kGemel = {{
    {.name = "gemel-2.0", .versionText = "Gemel 2.03", .commands = kGemelCommands},
    {.name = "gemel-2.1", .versionText = "Gemel 2.15", .commands = kGemelCommands},
    {.name = "gemel-2.2", .versionText = "Gemel 2.21", .commands = kGemelCommands},
    {.name = "gemel-2.3", .versionText = "Gemel 2.30", .commands = kGemelCommands},
    {.name = "gemel-2", .versionText = "Gemel 2.40", .commands = kGemelCommands},
}};

}  // namespace

// FindFamily returns pointers into this span, so it must view the static array and not a local
// copy.
std::span<const FamilyProfile> GemelFamilies() { return kGemel; }

}  // namespace sim
