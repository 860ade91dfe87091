// Bootloaders: version, reset, the station scan (so that a host finds them
// with the binary "g" probe) and firmware frames. They speak the binary
// protocol unless told otherwise and keep no registers.
#include <array>

#include "families/family_registry.h"

namespace sim {

namespace {

constexpr std::array<WireCommand, 3> kBootloaderCommands = {{
    {"x", Op::kReset},
    {"v", Op::kVersion},
    {"g", Op::kStationScan},
}};

constexpr std::array<FamilyProfile, 2> kBootloader = {{
    {.name = "bootloader-0",
     .versionText = "Bootloader 0.91",
     .commands = kBootloaderCommands,
     .deviceIdRegisters = 0,
     .bootloader = true,
     .defaultProtocol = 1,
     .bootloaderVersion = "Bootloader 0.91"},
    {.name = "bootloader-1",
     .versionText = "Bootloader 1.03",
     .commands = kBootloaderCommands,
     .deviceIdRegisters = 0,
     .bootloader = true,
     .defaultProtocol = 1},
}};

}  // namespace

std::span<const FamilyProfile> BootloaderFamilies() { return kBootloader; }

}  // namespace sim
