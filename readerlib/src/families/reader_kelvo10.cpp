#include "families/reader_kelvo10.h"

#include "families/comm_register_layouts.h"

namespace {

constexpr WireTable kKelvoWire = MakeWireTable({
    {1, Wire("x")},   {2, Wire("s")},   {3, Wire("v")},   {4, Wire("pon")}, {5, Wire("poff")},
    {15, Wire("pr")}, {16, Wire("pw")}, {17, Wire("rp")}, {18, Wire("wp")}, {22, Wire("c")},
    {24, Wire("l")},  {25, Wire("rb")}, {26, Wire("wb")}, {32, Wire("dg")}, {33, Wire("dr")},
    {34, Wire("dn")},
});

}  // namespace

void CReaderKelvo10::Translate(std::string& name, std::vector<uint8_t>& data) {
  TranslateWithTable(kKelvoWire, IsoDialect::kPolyvantGemel, name, data);
}

void CReaderKelvo10::ApplyCommSettings(const CommSettings& settings) {
  WriteCommRegisters(kKelvoCommRegisters, settings);
  Reset();
}

void CReaderKelvo10::Initialise() {
  InitialiseFromRegisters(kKelvoCommRegisters.station, kLastDeviceIdRegister);
}

int CReaderKelvo10::Send(const char* command, const void* data, int32_t length) {
  return SendPlain(command, data, length);
}
