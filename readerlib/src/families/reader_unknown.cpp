/*
 * Serves as a neutral reader: the empty wire table leaves every catalogue command unsupported,
 * settings are ignored, and start-up goes without registers.
 */
#include "families/reader_unknown.h"

namespace {

constexpr WireTable kUnknownWire = MakeWireTable({});

}  // namespace

void CReaderUnknown::Translate(std::string& name, std::vector<uint8_t>& data) {
  TranslateWithTable(kUnknownWire, IsoDialect::kPolyvantGemel, name, data);
}

void CReaderUnknown::ApplyCommSettings(const CommSettings&) {}

void CReaderUnknown::Initialise() { InitialiseWithoutRegisters(); }

int CReaderUnknown::Send(const char* command, const void* data, int32_t length) {
  return SendPlain(command, data, length);
}
