// Cards by the name the options and the control channel use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card.h"

namespace sim {

// UIDs of cards put into the field without one.
inline constexpr std::string_view kDefaultUid = "4A3B2C1D";
inline constexpr std::string_view kDefaultDesfireUid = "04A1B2C3D4E5F6";
inline constexpr std::string_view kDefaultKswUid = "E017A1B2C3D4E5F6";
inline constexpr std::string_view kDefaultIso14443aUid = "04112233445566";
inline constexpr std::string_view kDefaultIso14443bPupi = "B1C2D3E4";
inline constexpr std::string_view kDefaultIso15693Uid = "E004010012345678";
inline constexpr std::string_view kDefaultMemoryTagUid = "E004015012345678";
inline constexpr std::string_view kDefaultMydsUid = "E005001122334455";

// A new card of `type` ("mifare1k", "desfire", "jewel", "ksw", ...) with
// `uidHex` (empty: the type's default); `timeScale` speeds up the clock of
// cards that have one.
// Null with a message in `error` for an unknown type or a bad UID.
std::unique_ptr<Card> MakeCard(std::string_view type, std::string_view uidHex, std::string& error,
                               double timeScale = 1.0);

}  // namespace sim
