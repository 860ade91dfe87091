// Readers of the Kelvo 1 firmware family (low-frequency tags).
#pragma once

#include "readerlib/internal/family_profile.h"

namespace readerlib {

inline constexpr FamilyProfile kKelvoProfile{
    .versionPrefixes = {"Kelvo 1"},
    .modelName = "CReaderKelvo10",
    .wire = MakeWireTable({
        {"reset", Wire("x")}, {"select", Wire("s")}, {"version", Wire("v")}, {"antenna on", Wire("pon")},
        {"antenna off", Wire("poff")}, {"read userport", Wire("pr")}, {"write userport", Wire("pw")},
        {"read register", Wire("rp")}, {"write register", Wire("wp")}, {"continuous read", Wire("c")},
        {"login", Wire("l")}, {"read block", Wire("rb")}, {"write block", Wire("wb")}, {"led green", Wire("dg")},
        {"led red", Wire("dr")}, {"led off", Wire("dn")},
    }),
    .isoDialect = IsoDialect::kPolyvantGemel,
    .multiselectReturn = false,
    .hasRegisters = true,
    // Station 0Ah, baud-rate code in bits 0-2 of 0Ch, protocol bit in 0Bh.
    .comm = {.station = 0x0A, .baudRate = 0x0C, .protocol = 0x0B, .baudCodeMask = 0x07, .highestBaudRate = 115200},
    .lastDeviceIdRegister = 0x04,
    .takeover = CommTakeover::kReset,
};

}  // namespace readerlib
