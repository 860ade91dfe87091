/*
 * Binds the Gemel family to the shared reader class through its wire table and the register layout
 * it has in common with Polyvant. A command name is translated by the table, with the ISO commands
 * going on to the header rules. Settings, start-up and sending each pick one of the base class's
 * ready-made sequences.
 */
#include "families/reader_gemel20.h"

#include "families/comm_register_layouts.h"

namespace {

// As Polyvant without the ISO 15693 and I-Code selections, with
// "write masterkey"; "use icode uid" goes out as its own name.
constexpr WireTable kGemelWire = MakeWireTable({
    {"reset", Wire("x")}, {"select", Wire("s")}, {"version", Wire("v")}, {"antenna on", Wire("pon")},
    {"antenna off", Wire("poff")}, {"use iso14443a", Wire("oa")}, {"use iso14443b", Wire("ob")},
    {"use all", Wire("ot")}, {"use sr176", Wire("os")}, {"lock block", Wire("k")}, {"read userport", Wire("pr")},
    {"write userport", Wire("pw")}, {"read register", Wire("rp")}, {"write register", Wire("wp")},
    {"write masterkey", Wire("wm")}, {"multiselect", Wire("m")}, {"multilist", Wire("m\r")},
    {"continuous read", Wire("c")}, {"transfer data", Wire("t")}, {"login", Wire("l")}, {"read block", Wire("rb")},
    {"write block", Wire("wb")}, {"read vblock", Wire("rv")}, {"write vblock", Wire("wv")}, {"inc vblock", Wire("+")},
    {"dec vblock", Wire("-")}, {"copy vblock", Wire("=")}, {"led green", Wire("dg")}, {"led red", Wire("dr")},
    {"led off", Wire("dn")}, {"highspeed select", Wire("h")}, {"iso reqa", kIsoWire}, {"iso reqb", kIsoWire},
    {"iso wupa", kIsoWire}, {"iso wupb", kIsoWire}, {"iso apdu", kIsoWire}, {"iso attrib", kIsoWire},
    {"iso hlta", kIsoWire}, {"iso hltb", kIsoWire}, {"iso rats", kIsoWire}, {"iso pps", kIsoWire},
    {"iso sel1", kIsoWire}, {"iso sel2", kIsoWire}, {"iso sel3", kIsoWire}, {"iso slotmarker", kIsoWire},
    {"use icode uid", kSameName},
});

}  // namespace

// The dialect decides the ISO details: here "iso hlta" becomes the nine-byte fixed frame and "iso
// rats" starts from 0x80.
void CReaderGemel20::Translate(std::string& name, std::vector<uint8_t>& data) {
  TranslateWithTable(kGemelWire, IsoDialect::kPolyvantGemel, name, data);
}

void CReaderGemel20::ApplyCommSettings(const CommSettings& settings) {
  // The registers must hold the new values before they are activated; this family uses the
  // activation step where Cardis and Kelvo call Reset.
  WriteCommRegisters(kGemelPolyvantCommRegisters, settings);
  ActivateCommSettings();
}

void CReaderGemel20::Initialise() {
  // Start-up is given station register 0Ah and the device-ID range 00h to 04h, both from the
  // shared layout header.
  InitialiseFromRegisters(kGemelPolyvantCommRegisters.station, kLastDeviceIdRegister);
}

int CReaderGemel20::Send(const char* command, const void* data, int32_t length) {
  return SendWithMultiselectReturn(command, data, length);
}
