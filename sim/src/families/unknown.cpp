// A reader of firmware that no host knows: it answers the probes that open a
// port ("pr", "g"), its version and reset, and nothing else.
#include <array>

#include "families/family_registry.h"

namespace sim {

namespace {

constexpr std::array<WireCommand, 4> kUnknownCommands = {{
    {"x", Op::kReset},
    {"v", Op::kVersion},
    {"pr", Op::kReadUserPort},
    {"g", Op::kStationScan},
}};

constexpr std::array<FamilyProfile, 1> kUnknown = {{
    {.name = "unknown", .versionText = "Mystery 3.1", .commands = kUnknownCommands, .deviceIdRegisters = 0},
}};

}  // namespace

std::span<const FamilyProfile> UnknownFamilies() { return kUnknown; }

}  // namespace sim
