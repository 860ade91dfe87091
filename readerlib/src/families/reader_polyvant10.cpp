#include "families/reader_polyvant10.h"

#include "families/comm_register_layouts.h"

namespace {

constexpr WireTable kPolyvantWire = MakeWireTable({
    {1, Wire("x")},     {2, Wire("s")},     {3, Wire("v")},     {4, Wire("pon")},   {5, Wire("poff")},
    {6, Wire("oa")},    {7, Wire("ob")},    {8, Wire("ot")},    {10, Wire("ov")},   {11, Wire("oe")},
    {12, Wire("oi")},   {13, Wire("os")},   {14, Wire("k")},    {15, Wire("pr")},   {16, Wire("pw")},
    {17, Wire("rp")},   {18, Wire("wp")},   {20, Wire("m")},    {21, Wire("m\r")},  {22, Wire("c")},
    {23, Wire("t")},    {24, Wire("l")},    {25, Wire("rb")},   {26, Wire("wb")},   {27, Wire("rv")},
    {28, Wire("wv")},   {29, Wire("+")},    {30, Wire("-")},    {31, Wire("=")},    {32, Wire("dg")},
    {33, Wire("dr")},   {34, Wire("dn")},   {35, Wire("h")},    {36, kIsoWire},     {37, kIsoWire},
    {38, kIsoWire},     {39, kIsoWire},     {40, kIsoWire},     {41, kIsoWire},     {42, kIsoWire},
    {43, kIsoWire},     {44, kIsoWire},     {45, kIsoWire},     {46, kIsoWire},     {47, kIsoWire},
    {48, kIsoWire},     {49, kIsoWire},     {50, Wire("od")},
});

}  // namespace

void CReaderPolyvant10::Translate(std::string& name, std::vector<uint8_t>& data) {
  TranslateWithTable(kPolyvantWire, IsoDialect::kPolyvantGemel, name, data);
}

void CReaderPolyvant10::ApplyCommSettings(const CommSettings& settings) {
  WriteCommRegisters(kGemelPolyvantCommRegisters, settings);
  ActivateCommSettings();
}

void CReaderPolyvant10::Initialise() {
  InitialiseFromRegisters(kGemelPolyvantCommRegisters.station, kLastDeviceIdRegister);
}

int CReaderPolyvant10::Send(const char* command, const void* data, int32_t length) {
  return SendWithMultiselectReturn(command, data, length);
}
