#include "readerlib_bridge.h"

#include "channel/comm_serial.h"
#include "readerlib/internal/command_catalogue.h"
#include "readerlib/internal/iso_header.h"
#include "families/reader_bootloader01.h"
#include "families/reader_cardis10.h"
#include "families/reader_gemel20.h"
#include "families/reader_kelvo10.h"
#include "families/reader_polyvant10.h"
#include "families/reader_unknown.h"
#include "platform/posix_serial_port.h"

namespace quillon {

namespace {

template <typename Model>
void TranslateWith(bool ascii, std::string& name, std::vector<uint8_t>& data) {
  // The models read only the protocol from their channel while translating;
  // this channel never opens a port.
  CCommSerial protocolOnly(nullptr);
  protocolOnly.SetProtocol(ascii ? 0 : 1);
  Model model(&protocolOnly);
  model.Translate(name, data);
}

}  // namespace

std::unique_ptr<SerialTransport> MakeSerialPort() { return std::make_unique<PosixSerialPort>(); }

int CatalogueNumber(const std::string& name) { return CommandCode(name); }

void ApplyCardisIsoHeader(int number, bool ascii, std::vector<uint8_t>& data) {
  ApplyIsoHeader(number, IsoDialect::kCardis, ascii, data);
}

void TranslateAsDesktopFamily(DesktopFamily family, bool ascii, std::string& name, std::vector<uint8_t>& data) {
  switch (family) {
    case DesktopFamily::kBootloader01:
      return TranslateWith<CReaderBootloader01>(ascii, name, data);
    case DesktopFamily::kGemel20:
      return TranslateWith<CReaderGemel20>(ascii, name, data);
    case DesktopFamily::kKelvo10:
      return TranslateWith<CReaderKelvo10>(ascii, name, data);
    case DesktopFamily::kPolyvant10:
      return TranslateWith<CReaderPolyvant10>(ascii, name, data);
    case DesktopFamily::kCardis10:
      return TranslateWith<CReaderCardis10>(ascii, name, data);
    case DesktopFamily::kUnknown:
      return TranslateWith<CReaderUnknown>(ascii, name, data);
  }
}

}  // namespace quillon
