/*
 * Forwards the control's few needs to the reader library's internal functions, so that the
 * control's own types appear on one side and the library's on the other. A desktop family is first
 * turned into the library's profile, which then drives the translation of name and data in place.
 */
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

// kUnknown leaves the switch and shares the final return. With no default label, a compiler can
// warn when a new family is not handled here.
const readerlib::FamilyProfile& ProfileOf(DesktopFamily family) {
  switch (family) {
    case DesktopFamily::kBootloader01:
      return readerlib::kBootloaderProfile;
    case DesktopFamily::kGemel20:
      return readerlib::kGemelProfile;
    case DesktopFamily::kKelvo10:
      return readerlib::kKelvoProfile;
    case DesktopFamily::kPolyvant10:
      return readerlib::kPolyvantProfile;
    case DesktopFamily::kCardis10:
      return readerlib::kCardisProfile;
    case DesktopFamily::kUnknown:
      break;
  }
  return readerlib::kUnknownProfile;
}

}  // namespace

std::unique_ptr<readerlib::SerialTransport> MakeSerialPort() { return readerlib::NewPlatformSerialPort(); }

int CatalogueNumber(const std::string& name) { return readerlib::CommandCode(name); }

// Fixes the dialect to Cardis, so callers choose only the number and the protocol.
void ApplyCardisIsoHeader(int number, bool ascii, std::vector<uint8_t>& data) {
  readerlib::ApplyIsoHeader(number, readerlib::IsoDialect::kCardis, ascii, data);
}

void TranslateAsDesktopFamily(DesktopFamily family, bool ascii, std::string& name, std::vector<uint8_t>& data) {
  readerlib::TranslateForFamily(ProfileOf(family), ascii, name, data);
}

}  // namespace quillon
