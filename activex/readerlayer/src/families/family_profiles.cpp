// The families of the control's reader layer, in matching order.
#include <algorithm>
#include <array>

#include "families/older_wire_tables.h"
#include "quillon/readerlayer/family_profile.h"

namespace quillon {

namespace {

// The values follow the field order station, rate, protocol, so they do not ascend: the rate
// register is 0Ch and the protocol register 0Bh.
constexpr CommRegisterLayout kGemelPolyvantRegisters{0x0A, 0x0C, 0x0B, 0x07, 460800};
constexpr CommRegisterLayout kKelvoRegisters{0x0A, 0x0C, 0x0B, 0x07, 115200};
// Mask 03h leaves two bits for the rate code, so at most four codes, against eight under 07h.
constexpr CommRegisterLayout kCardisRegisters{0x04, 0x06, 0x05, 0x03, 57600};
constexpr CommRegisterLayout kNormisRegisters{0x0A, 0x0C, 0x0B, 0x03, 57600};
// The second value is the last register, not a count: 04h means five ID bytes, the 03h below four.
constexpr DeviceIdLayout kStationAt0A{0x0A, 0x04};
constexpr DeviceIdLayout kCardisStation{0x04, 0x03};

// The control's Polyvant readers know "write masterkey".
constexpr std::array<WireOverride, 1> kPolyvantOverrides{{{19, "wm"}}};

using V = std::array<std::string_view, 2>;
using M = VersionMatch;
using D = DesktopTranslation;

// The first match wins, so the order matters for short replies: "PLURION" without a digit fits
// "PLURION 1" and selects CReaderKelvo10 before CReaderPlurion0 is tried. Each row has either a
// desktop translation or a wire table of its own. Callers receive pointers into this array, which
// therefore has to last as long as the program.
const std::array<FamilyProfile, 8> kFamilies{{
    {"CReaderBootloader01", V{"Bootloader 0", "Bootloader 1"}, M::kPrefixBeforeDot, D::kBootloader01, nullptr, {},
     std::nullopt, std::nullopt, false, false},
    {"CReaderGemel20", V{"Gemel 2", ""}, M::kPrefixBeforeDot, D::kGemel20, nullptr, {}, kGemelPolyvantRegisters,
     kStationAt0A, true, false},
    {"CReaderKelvo10", V{"Kelvo 1", "PLURION 1"}, M::kPrefixBeforeDot, D::kKelvo10, nullptr, {}, kKelvoRegisters,
     kStationAt0A, false, false},
    {"CReaderPolyvant10", V{"Polyvant 1", ""}, M::kPrefixBeforeDot, D::kPolyvant10, nullptr, kPolyvantOverrides,
     kGemelPolyvantRegisters, kStationAt0A, true, false},
    {"CReaderCardis10", V{"Cardis 1", ""}, M::kPrefixBeforeDot, D::kCardis10, nullptr, {}, kCardisRegisters,
     kCardisStation, true, false},
    {"CReaderCardis015", V{"Cardis 0.15d", "Cardis 0.15e"}, M::kFirstTwelve, D::kNone, &kCardis015Wire, {},
     kCardisRegisters, kCardisStation, false, false},
    {"CReaderNormis09", V{"Normis 0.9v", ""}, M::kWhole, D::kNone, &kNormisWire, {}, kNormisRegisters, kStationAt0A,
     false, false},
    {"CReaderPlurion0", V{"PLURION 0", ""}, M::kPrefixBeforeDot, D::kNone, &kPlurion0Wire, {}, std::nullopt,
     std::nullopt, false, true},
}};

// Kept out of kFamilies because it has no version text to match; it is reached through
// Cardis014Family.
const FamilyProfile kCardis014{"CReaderCardis014", V{"", ""}, M::kNever, D::kNone, &kCardis014Wire, {},
                               kCardisRegisters, kCardisStation, false, false};

const FamilyProfile kUnknown{"CReaderUnknown", V{"", ""}, M::kNever, D::kUnknown, nullptr, {}, std::nullopt,
                             std::nullopt, false, false};

bool Matches(VersionMatch match, std::string_view prefix, std::string_view reply) {
  // An empty prefix marks an unused second version. Under kFirstTwelve it would otherwise match
  // every reply.
  if (prefix.empty()) return false;
  switch (match) {
    case VersionMatch::kPrefixBeforeDot: {
      // The prefix must begin with the shortened reply, not the other way round: "Gemel 2.31" is
      // cut to "Gemel 2" and matches, "Gemel 21.0" gives "Gemel 21" and does not. A reply without
      // a dot is used whole. The emptiness test is needed because every string starts with an
      // empty one, so "" or ".5" would select the first family.
      const std::string_view beforeDot = reply.substr(0, reply.find('.'));
      return !beforeDot.empty() && prefix.starts_with(beforeDot);
    }
    case VersionMatch::kFirstTwelve:
      // Text after the prefix is accepted. Cutting at the dot would leave only "Cardis 0" and lose
      // the "15d" or "15e" that identifies the family.
      return reply.size() >= prefix.size() && reply.substr(0, prefix.size()) == prefix;
    case VersionMatch::kWhole:
      return reply == prefix;
    case VersionMatch::kNever:
      break;
  }
  return false;
}

}  // namespace

std::span<const FamilyProfile> IdentifiedFamilies() { return kFamilies; }

const FamilyProfile* FamilyForVersion(std::string_view reply) {
  const auto found = std::find_if(kFamilies.begin(), kFamilies.end(), [reply](const FamilyProfile& family) {
    return std::any_of(family.versions.begin(), family.versions.end(),
                       [&](std::string_view prefix) { return Matches(family.match, prefix, reply); });
  });
  return found == kFamilies.end() ? nullptr : &*found;
}

const FamilyProfile& Cardis014Family() { return kCardis014; }
const FamilyProfile& UnknownFamily() { return kUnknown; }

}  // namespace quillon
