// Readers of the Cardis 1 firmware family.
#pragma once

#include "readerlib/internal/family_profile.h"

namespace readerlib {

// The version reply is matched on its text before the first dot, so "Cardis 1.5" would be compared
// as "Cardis 1"; the unset second prefix ends the list. Registers go through "re" and "we" here,
// not "rp" and "wp". Names missing from the table, such as "led green" or "iso reqb", are
// unsupported. Rates above highestBaudRate get code 0, so 115200 does. Device-ID registers 00h to
// 03h end just before the station register, and written settings need "reset".
inline constexpr FamilyProfile kCardisProfile{
    .versionPrefixes = {"Cardis 1"},
    .modelName = "CReaderCardis10",
    .wire = MakeWireTable({
        {"reset", Wire("x")}, {"select", Wire("s")}, {"version", Wire("v")}, {"antenna on", Wire("pon")},
        {"antenna off", Wire("poff")}, {"read userport", Wire("pr")}, {"write userport", Wire("pw")},
        {"read register", Wire("re")}, {"write register", Wire("we")}, {"write masterkey", Wire("wm")},
        {"multiselect", Wire("m")}, {"multilist", Wire("m\r")}, {"continuous read", Wire("c")},
        {"transfer data", Wire("t")}, {"login", Wire("l")}, {"read block", Wire("rb")}, {"write block", Wire("wb")},
        {"read vblock", Wire("rv")}, {"write vblock", Wire("wv")}, {"inc vblock", Wire("+")},
        {"dec vblock", Wire("-")}, {"copy vblock", Wire("=")}, {"iso reqa", kIsoWire}, {"iso wupa", kIsoWire},
        {"iso apdu", kIsoWire}, {"iso hlta", kIsoWire}, {"iso rats", kIsoWire}, {"iso sel1", kIsoWire},
        {"iso sel2", kIsoWire}, {"iso sel3", kIsoWire},
    }),
    .isoDialect = IsoDialect::kCardis,
    .multiselectReturn = true,
    .hasRegisters = true,
    // Station 04h, baud-rate code in bits 0-1 of 06h, protocol bit in 05h.
    .comm = {.station = 0x04, .baudRate = 0x06, .protocol = 0x05, .baudCodeMask = 0x03, .highestBaudRate = 57600},
    .lastDeviceIdRegister = 0x03,
    .takeover = CommTakeover::kReset,
};

}  // namespace readerlib
