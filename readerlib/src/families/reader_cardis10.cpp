/*
 * Binds the Cardis family to the shared reader class: its wire table, its register layout and the
 * choice of the base class's start-up and send paths. Names missing from the table, such as "iso
 * pps" or "led red", are unsupported here.
 */
#include "families/reader_cardis10.h"

namespace {

constexpr WireTable kCardisWire = MakeWireTable({
    {"reset", Wire("x")}, {"select", Wire("s")}, {"version", Wire("v")}, {"antenna on", Wire("pon")},
    {"antenna off", Wire("poff")}, {"read userport", Wire("pr")}, {"write userport", Wire("pw")},
    {"read register", Wire("re")}, {"write register", Wire("we")}, {"write masterkey", Wire("wm")},
    {"multiselect", Wire("m")}, {"multilist", Wire("m\r")}, {"continuous read", Wire("c")},
    {"transfer data", Wire("t")}, {"login", Wire("l")}, {"read block", Wire("rb")}, {"write block", Wire("wb")},
    {"read vblock", Wire("rv")}, {"write vblock", Wire("wv")}, {"inc vblock", Wire("+")}, {"dec vblock", Wire("-")},
    {"copy vblock", Wire("=")}, {"iso reqa", kIsoWire}, {"iso wupa", kIsoWire}, {"iso apdu", kIsoWire},
    {"iso hlta", kIsoWire}, {"iso rats", kIsoWire}, {"iso sel1", kIsoWire}, {"iso sel2", kIsoWire},
    {"iso sel3", kIsoWire},
});

// Station 04h, baud-rate code in bits 0-1 of 06h, protocol bit in 05h.
constexpr CommRegisters kCardisCommRegisters{0x04, 0x06, 0x05, 0x03, 57600};
// The ID ends just below the station register 04h. The shared layout header declares the same name
// with another value, so including it here would make the use in Initialise ambiguous.
constexpr uint8_t kLastDeviceIdRegister = 0x03;

}  // namespace

void CReaderCardis10::Translate(std::string& name, std::vector<uint8_t>& data) {
  TranslateWithTable(kCardisWire, IsoDialect::kCardis, name, data);
}

void CReaderCardis10::ApplyCommSettings(const CommSettings& settings) {
  // The registers are written first, so the reset comes when the new settings are already in
  // place.
  WriteCommRegisters(kCardisCommRegisters, settings);
  Reset();
}

void CReaderCardis10::Initialise() {
  InitialiseFromRegisters(kCardisCommRegisters.station, kLastDeviceIdRegister);
}

int CReaderCardis10::Send(const char* command, const void* data, int32_t length) {
  return SendWithMultiselectReturn(command, data, length);
}
