/*
 * Binds the Polyvant family to the shared reader class through its wire table and the register
 * layout it has in common with Gemel. Translation, settings and start-up follow the same pattern
 * as there; the differences lie in the table and the profile.
 */
#include "families/reader_polyvant10.h"

#include "families/comm_register_layouts.h"

namespace {

// Compared with Gemel, this table adds "use iso15693", "use icode epc" and "use icode", gives "use
// icode uid" the wire text "od", and leaves out "write masterkey". An entry names its command by
// catalogue number through MakeWireTable, so the order of the list does not matter unless a number
// occurs twice, when the later entry wins.
constexpr WireTable kPolyvantWire = MakeWireTable({
    {"reset", Wire("x")}, {"select", Wire("s")}, {"version", Wire("v")}, {"antenna on", Wire("pon")},
    {"antenna off", Wire("poff")}, {"use iso14443a", Wire("oa")}, {"use iso14443b", Wire("ob")},
    {"use all", Wire("ot")}, {"use iso15693", Wire("ov")}, {"use icode epc", Wire("oe")}, {"use icode", Wire("oi")},
    {"use sr176", Wire("os")}, {"lock block", Wire("k")}, {"read userport", Wire("pr")},
    {"write userport", Wire("pw")}, {"read register", Wire("rp")}, {"write register", Wire("wp")},
    {"multiselect", Wire("m")}, {"multilist", Wire("m\r")}, {"continuous read", Wire("c")},
    {"transfer data", Wire("t")}, {"login", Wire("l")}, {"read block", Wire("rb")}, {"write block", Wire("wb")},
    {"read vblock", Wire("rv")}, {"write vblock", Wire("wv")}, {"inc vblock", Wire("+")}, {"dec vblock", Wire("-")},
    {"copy vblock", Wire("=")}, {"led green", Wire("dg")}, {"led red", Wire("dr")}, {"led off", Wire("dn")},
    {"highspeed select", Wire("h")}, {"iso reqa", kIsoWire}, {"iso reqb", kIsoWire}, {"iso wupa", kIsoWire},
    {"iso wupb", kIsoWire}, {"iso apdu", kIsoWire}, {"iso attrib", kIsoWire}, {"iso hlta", kIsoWire},
    {"iso hltb", kIsoWire}, {"iso rats", kIsoWire}, {"iso pps", kIsoWire}, {"iso sel1", kIsoWire},
    {"iso sel2", kIsoWire}, {"iso sel3", kIsoWire}, {"iso slotmarker", kIsoWire}, {"use icode uid", Wire("od")},
});

}  // namespace

void CReaderPolyvant10::Translate(std::string& name, std::vector<uint8_t>& data) {
  TranslateWithTable(kPolyvantWire, IsoDialect::kPolyvantGemel, name, data);
}

void CReaderPolyvant10::ApplyCommSettings(const CommSettings& settings) {
  // Writing comes before activation, since activating first would act on the old register values.
  WriteCommRegisters(kGemelPolyvantCommRegisters, settings);
  ActivateCommSettings();
}

void CReaderPolyvant10::Initialise() {
  InitialiseFromRegisters(kGemelPolyvantCommRegisters.station, kLastDeviceIdRegister);
}

int CReaderPolyvant10::Send(const char* command, const void* data, int32_t length) {
  // This path is chosen because the family supports multiselect; Kelvo, which lacks it, sends
  // plainly.
  return SendWithMultiselectReturn(command, data, length);
}
