#include "families/reader_cardis10.h"

namespace {

constexpr WireTable kCardisWire = MakeWireTable({
    {1, Wire("x")},    {2, Wire("s")},    {3, Wire("v")},    {4, Wire("pon")},  {5, Wire("poff")},
    {15, Wire("pr")},  {16, Wire("pw")},  {17, Wire("re")},  {18, Wire("we")},  {19, Wire("wm")},
    {20, Wire("m")},   {21, Wire("m\r")}, {22, Wire("c")},   {23, Wire("t")},   {24, Wire("l")},
    {25, Wire("rb")},  {26, Wire("wb")},  {27, Wire("rv")},  {28, Wire("wv")},  {29, Wire("+")},
    {30, Wire("-")},   {31, Wire("=")},   {36, kIsoWire},    {38, kIsoWire},    {40, kIsoWire},
    {42, kIsoWire},    {44, kIsoWire},    {46, kIsoWire},    {47, kIsoWire},    {48, kIsoWire},
});

// Station 04h, baud-rate code in bits 0-1 of 06h, protocol bit in 05h.
constexpr CommRegisters kCardisCommRegisters{0x04, 0x06, 0x05, 0x03, 57600};
constexpr uint8_t kLastDeviceIdRegister = 0x03;

}  // namespace

void CReaderCardis10::Translate(std::string& name, std::vector<uint8_t>& data) {
  TranslateWithTable(kCardisWire, IsoDialect::kCardis, name, data);
}

void CReaderCardis10::ApplyCommSettings(const CommSettings& settings) {
  WriteCommRegisters(kCardisCommRegisters, settings);
  Reset();
}

void CReaderCardis10::Initialise() {
  InitialiseFromRegisters(kCardisCommRegisters.station, kLastDeviceIdRegister);
}

int CReaderCardis10::Send(const char* command, const void* data, int32_t length) {
  return SendWithMultiselectReturn(command, data, length);
}
