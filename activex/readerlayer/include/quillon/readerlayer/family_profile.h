// The firmware families the control identifies, as data: how a version
// reply selects the family, where its wire commands come from, where it
// keeps its communication settings and its device ID, and how it sends
// and receives.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quillon {

inline constexpr int kCatalogueCommands = 50;

enum class VersionMatch {
  kPrefixBeforeDot,  // the reply's characters before its first "." begin the version prefix
  kFirstTwelve,      // the reply's first 12 characters are the prefix
  kWhole,            // the reply is the prefix
  kNever,            // chosen by other means (no version answer)
};

enum class ControlWireKind : uint8_t { kUnsupported, kLiteral, kIsoHeader };

struct ControlWire {
  ControlWireKind kind = ControlWireKind::kUnsupported;
  std::string_view text;
};

// Wire commands by catalogue number (entry 0 unused).
using ControlWireTable = std::array<ControlWire, kCatalogueCommands + 1>;

// Where the desktop library's model translates for the family.
enum class DesktopTranslation { kNone, kBootloader01, kGemel20, kKelvo10, kPolyvant10, kCardis10, kUnknown };

struct WireOverride {
  int number;
  std::string_view text;
};

// Registers of the line settings: station ID, baud-rate code (in the bits
// of the mask, rates up to the highest one), protocol bit 1.
struct CommRegisterLayout {
  uint8_t station;
  uint8_t baudRate;
  uint8_t protocol;
  uint8_t baudCodeMask;
  int32_t highestBaudRate;
};

struct DeviceIdLayout {
  uint8_t stationRegister;
  uint8_t lastIdRegister;  // device ID = registers 00h to this one
};

struct FamilyProfile {
  std::string_view modelName;
  std::array<std::string_view, 2> versions;  // the second may be empty
  VersionMatch match;
  DesktopTranslation desktop;
  const ControlWireTable* wireTable;          // the control's own table when there is no desktop one
  std::span<const WireOverride> overrides;   // entries that differ from the desktop table
  std::optional<CommRegisterLayout> commRegisters;  // none: no ApplyCommSettings
  std::optional<DeviceIdLayout> deviceId;           // none: station 0, device ID "N/A"
  bool multiselectReturn;  // Send appends a carriage return to "multiselect"
  bool lfCrLines;          // the firmware ends its lines with LF CR
};

// Families in the order a version reply is matched against them.
std::span<const FamilyProfile> IdentifiedFamilies();
// The family of a version reply; null when none matches.
const FamilyProfile* FamilyForVersion(std::string_view reply);
// The family of a reader that answers "pr" but not "v".
const FamilyProfile& Cardis014Family();
const FamilyProfile& UnknownFamily();
inline constexpr std::string_view kCardis014Version = "Cardis 0.14e/f";

}  // namespace quillon
