/*
 * Binds the Kelvo family to the shared reader class. Its table has no ISO commands, so the dialect
 * passed along in Translate selects nothing.
 */
#include "families/reader_kelvo10.h"

#include "families/comm_register_layouts.h"

namespace {

constexpr WireTable kKelvoWire = MakeWireTable({
    {"reset", Wire("x")}, {"select", Wire("s")}, {"version", Wire("v")}, {"antenna on", Wire("pon")},
    {"antenna off", Wire("poff")}, {"read userport", Wire("pr")}, {"write userport", Wire("pw")},
    {"read register", Wire("rp")}, {"write register", Wire("wp")}, {"continuous read", Wire("c")},
    {"login", Wire("l")}, {"read block", Wire("rb")}, {"write block", Wire("wb")}, {"led green", Wire("dg")},
    {"led red", Wire("dr")}, {"led off", Wire("dn")},
});

}  // namespace

void CReaderKelvo10::Translate(std::string& name, std::vector<uint8_t>& data) {
  TranslateWithTable(kKelvoWire, IsoDialect::kPolyvantGemel, name, data);
}

void CReaderKelvo10::ApplyCommSettings(const CommSettings& settings) {
  // The layout differs from the Gemel and Polyvant one in its last value alone, 115200 instead of
  // 460800. The reset follows the register writes.
  WriteCommRegisters(kKelvoCommRegisters, settings);
  Reset();
}

void CReaderKelvo10::Initialise() {
  InitialiseFromRegisters(kKelvoCommRegisters.station, kLastDeviceIdRegister);
}

int CReaderKelvo10::Send(const char* command, const void* data, int32_t length) {
  // The table has no multiselect, so sending takes the plain path.
  return SendPlain(command, data, length);
}
