#include "readerlib_bridge.h"

#include "readerlib/internal/channel_access.h"
#include "readerlib/internal/command_catalogue.h"
#include "readerlib/internal/families/bootloader.h"
#include "readerlib/internal/families/cardis.h"
#include "readerlib/internal/families/gemel.h"
#include "readerlib/internal/families/kelvo.h"
#include "readerlib/internal/families/polyvant.h"
#include "readerlib/internal/families/unknown.h"
#include "readerlib/internal/iso_header.h"

namespace quillon {

namespace {

const FamilyProfile& ProfileOf(DesktopFamily family) {
  switch (family) {
    case DesktopFamily::kBootloader01:
      return kBootloaderProfile;
    case DesktopFamily::kGemel20:
      return kGemelProfile;
    case DesktopFamily::kKelvo10:
      return kKelvoProfile;
    case DesktopFamily::kPolyvant10:
      return kPolyvantProfile;
    case DesktopFamily::kCardis10:
      return kCardisProfile;
    case DesktopFamily::kUnknown:
      break;
  }
  return kUnknownProfile;
}

}  // namespace

std::unique_ptr<SerialTransport> MakeSerialPort() { return NewPlatformSerialPort(); }

int CatalogueNumber(const std::string& name) { return CommandCode(name); }

void ApplyCardisIsoHeader(int number, bool ascii, std::vector<uint8_t>& data) {
  ApplyIsoHeader(number, IsoDialect::kCardis, ascii, data);
}

void TranslateAsDesktopFamily(DesktopFamily family, bool ascii, std::string& name, std::vector<uint8_t>& data) {
  TranslateForFamily(ProfileOf(family), ascii, name, data);
}

}  // namespace quillon
