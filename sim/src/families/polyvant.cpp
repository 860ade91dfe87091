// Polyvant readers: Gemel's command set plus ISO 15693 and I-Code tag types
// the key table and my-d S cards.
// "wm" is in the firmware although the desktop library never sends it.
#include <array>

#include "families/family_registry.h"

namespace sim {

namespace {

// The 50 entries are Gemel's 37, four more tag types ("ov", "oe", "oi", "od"), seven for the key
// table and two for my-d S cards. Gemel's entries are repeated here, not shared, so a change to
// one table does not reach the other. The seven key table texts map to one operation, so the Op
// alone does not tell which of them was sent.
constexpr std::array<WireCommand, 50> kPolyvantCommands = {{
    {"x", Op::kReset},           {"s", Op::kSelect},            {"v", Op::kVersion},
    {"pon", Op::kAntennaOn},     {"poff", Op::kAntennaOff},     {"oa", Op::kUseTagType},
    {"ob", Op::kUseTagType},     {"ot", Op::kUseTagType},       {"ov", Op::kUseTagType},
    {"oe", Op::kUseTagType},     {"oi", Op::kUseTagType},       {"os", Op::kUseTagType},
    {"od", Op::kUseTagType},     {"k", Op::kLockBlock},         {"pr", Op::kReadUserPort},
    {"pw", Op::kWriteUserPort},  {"rp", Op::kReadRegister},     {"wp", Op::kWriteRegister},
    {"wm", Op::kWriteMasterKey}, {"m", Op::kMulti},             {"c", Op::kContinuousRead},
    {"t", Op::kTransparent},     {"l", Op::kLogin},             {"rb", Op::kReadBlock},
    {"wb", Op::kWriteBlock},     {"rv", Op::kReadValue},        {"wv", Op::kWriteValue},
    {"+", Op::kIncrementValue},  {"-", Op::kDecrementValue},    {"=", Op::kCopyValue},
    {"dg", Op::kLedGreen},       {"dr", Op::kLedRed},           {"dn", Op::kLedOff},
    {"h", Op::kHighspeedSelect}, {"ox", Op::kApplySettings},    {"og", Op::kSetRegisterNow},
    {"of", Op::kSetFlagNow},     {"g", Op::kStationScan},       {".", Op::kStop},
    {"%", Op::kFirmware},        {"e", Op::kSam},
    // The key table.
    {"ar", Op::kKeyTable},       {"it", Op::kKeyTable},         {"rt", Op::kKeyTable},
    {"uk", Op::kKeyTable},       {"uc", Op::kKeyTable},         {"ia", Op::kKeyTable},
    {"ua", Op::kKeyTable},
    // my-d S cards.
    {"as", Op::kMydsAuthenticate}, {"z", Op::kMydsCommand},
}};

// FindFamily compares whole names, so "polyvant-1" selects the 1.20 row and is no prefix match for
// the two above it. With the default mask 07h and highest code 6, register value 07h reads as
// 9600.
constexpr std::array<FamilyProfile, 3> kPolyvant = {{
    {.name = "polyvant-1.0", .versionText = "Polyvant 1.02", .commands = kPolyvantCommands},
    {.name = "polyvant-1.1", .versionText = "Polyvant 1.12", .commands = kPolyvantCommands},
    {.name = "polyvant-1", .versionText = "Polyvant 1.20", .commands = kPolyvantCommands},
}};

}  // namespace

// A row added to the array is found by name without a change in the registry.
std::span<const FamilyProfile> PolyvantFamilies() { return kPolyvant; }

}  // namespace sim
