// Readers running their bootloader: they know only "reset" and "version".
#pragma once

#include "readerlib/internal/family_profile.h"

namespace readerlib {

inline constexpr FamilyProfile kBootloaderProfile{
    .versionPrefixes = {"Bootloader 0", "Bootloader 1"},
    .modelName = "CReaderBootloader01",
    .wire = MakeWireTable({{"reset", Wire("x")}, {"version", Wire("v")}}),
    .isoDialect = IsoDialect::kPolyvantGemel,
    .multiselectReturn = false,
    .hasRegisters = false,
    .comm = {},
    .lastDeviceIdRegister = 0,
    .takeover = CommTakeover::kNone,
};

}  // namespace readerlib
