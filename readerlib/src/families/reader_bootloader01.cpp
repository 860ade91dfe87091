/*
 * Drives a reader in its bootloader, where the wire table knows just reset and version.
 * Communication settings are ignored, start-up goes without registers, and sending takes the plain
 * path.
 */
#include "families/reader_bootloader01.h"

namespace {

constexpr WireTable kBootloaderWire = MakeWireTable({{"reset", Wire("x")}, {"version", Wire("v")}});

}  // namespace

void CReaderBootloader01::Translate(std::string& name, std::vector<uint8_t>& data) {
  TranslateWithTable(kBootloaderWire, IsoDialect::kPolyvantGemel, name, data);
}

void CReaderBootloader01::ApplyCommSettings(const CommSettings&) {}

void CReaderBootloader01::Initialise() { InitialiseWithoutRegisters(); }

int CReaderBootloader01::Send(const char* command, const void* data, int32_t length) {
  return SendPlain(command, data, length);
}
