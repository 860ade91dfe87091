#include "families/reader_gemel20.h"

#include "families/comm_register_layouts.h"

namespace {

// As Polyvant without the ISO 15693 and I-Code selections, with
// "write masterkey"; "use icode uid" goes out as its own name.
constexpr WireTable kGemelWire = MakeWireTable({
    {1, Wire("x")},     {2, Wire("s")},     {3, Wire("v")},     {4, Wire("pon")},   {5, Wire("poff")},
    {6, Wire("oa")},    {7, Wire("ob")},    {8, Wire("ot")},    {13, Wire("os")},   {14, Wire("k")},
    {15, Wire("pr")},   {16, Wire("pw")},   {17, Wire("rp")},   {18, Wire("wp")},   {19, Wire("wm")},
    {20, Wire("m")},    {21, Wire("m\r")},  {22, Wire("c")},    {23, Wire("t")},    {24, Wire("l")},
    {25, Wire("rb")},   {26, Wire("wb")},   {27, Wire("rv")},   {28, Wire("wv")},   {29, Wire("+")},
    {30, Wire("-")},    {31, Wire("=")},    {32, Wire("dg")},   {33, Wire("dr")},   {34, Wire("dn")},
    {35, Wire("h")},    {36, kIsoWire},     {37, kIsoWire},     {38, kIsoWire},     {39, kIsoWire},
    {40, kIsoWire},     {41, kIsoWire},     {42, kIsoWire},     {43, kIsoWire},     {44, kIsoWire},
    {45, kIsoWire},     {46, kIsoWire},     {47, kIsoWire},     {48, kIsoWire},     {49, kIsoWire},
    {50, kSameName},
});

}  // namespace

void CReaderGemel20::Translate(std::string& name, std::vector<uint8_t>& data) {
  TranslateWithTable(kGemelWire, IsoDialect::kPolyvantGemel, name, data);
}

void CReaderGemel20::ApplyCommSettings(const CommSettings& settings) {
  WriteCommRegisters(kGemelPolyvantCommRegisters, settings);
  ActivateCommSettings();
}

void CReaderGemel20::Initialise() {
  InitialiseFromRegisters(kGemelPolyvantCommRegisters.station, kLastDeviceIdRegister);
}

int CReaderGemel20::Send(const char* command, const void* data, int32_t length) {
  return SendWithMultiselectReturn(command, data, length);
}
