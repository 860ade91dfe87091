// Readers of the Polyvant 1 firmware family.
#pragma once

#include "readerlib/internal/family_profile.h"

namespace readerlib {

// "multilist" carries its carriage return inside the wire text, while "multiselect" is plain "m"
// and gets the return after its data through multiselectReturn; keep both in step. The ISO entries
// share kIsoWire, since the transparent command "t" carries them and the header step tells them
// apart. The baud mask 07h covers three bits, so a register write must leave the other bits of 0Ch
// alone. A rate of 230400 is below the limit and keeps its own code, 921600 gives code 0. Takeover
// tries "ox" first and falls back to a reset, unlike the families that always reset.
inline constexpr FamilyProfile kPolyvantProfile{
    .versionPrefixes = {"Polyvant 1"},
    .modelName = "CReaderPolyvant10",
    .wire = MakeWireTable({
        {"reset", Wire("x")}, {"select", Wire("s")}, {"version", Wire("v")}, {"antenna on", Wire("pon")},
        {"antenna off", Wire("poff")}, {"use iso14443a", Wire("oa")}, {"use iso14443b", Wire("ob")},
        {"use all", Wire("ot")}, {"use iso15693", Wire("ov")}, {"use icode epc", Wire("oe")},
        {"use icode", Wire("oi")}, {"use sr176", Wire("os")}, {"lock block", Wire("k")},
        {"read userport", Wire("pr")}, {"write userport", Wire("pw")}, {"read register", Wire("rp")},
        {"write register", Wire("wp")}, {"multiselect", Wire("m")}, {"multilist", Wire("m\r")},
        {"continuous read", Wire("c")}, {"transfer data", Wire("t")}, {"login", Wire("l")},
        {"read block", Wire("rb")}, {"write block", Wire("wb")}, {"read vblock", Wire("rv")},
        {"write vblock", Wire("wv")}, {"inc vblock", Wire("+")}, {"dec vblock", Wire("-")},
        {"copy vblock", Wire("=")}, {"led green", Wire("dg")}, {"led red", Wire("dr")}, {"led off", Wire("dn")},
        {"highspeed select", Wire("h")}, {"iso reqa", kIsoWire}, {"iso reqb", kIsoWire}, {"iso wupa", kIsoWire},
        {"iso wupb", kIsoWire}, {"iso apdu", kIsoWire}, {"iso attrib", kIsoWire}, {"iso hlta", kIsoWire},
        {"iso hltb", kIsoWire}, {"iso rats", kIsoWire}, {"iso pps", kIsoWire}, {"iso sel1", kIsoWire},
        {"iso sel2", kIsoWire}, {"iso sel3", kIsoWire}, {"iso slotmarker", kIsoWire}, {"use icode uid", Wire("od")},
    }),
    .isoDialect = IsoDialect::kPolyvantGemel,
    .multiselectReturn = true,
    .hasRegisters = true,
    // Station 0Ah, baud-rate code in bits 0-2 of 0Ch, protocol bit in 0Bh.
    .comm = {.station = 0x0A, .baudRate = 0x0C, .protocol = 0x0B, .baudCodeMask = 0x07, .highestBaudRate = 460800},
    .lastDeviceIdRegister = 0x04,
    .takeover = CommTakeover::kActivation,
};

}  // namespace readerlib
