// DESFire commands of the card level: Create Application (CA), Delete
// Application (DA), Get Application IDs (6A), Select Application (5A),
// Format PICC (FC), Get Version (60).
#pragma once

#include "cards/desfire_picc.h"

namespace sim {

DesfireAnswer CreateApplication(DesfirePicc& picc, std::span<const uint8_t> parameters);
DesfireAnswer DeleteApplication(DesfirePicc& picc, std::span<const uint8_t> parameters);
DesfireAnswer GetApplicationIds(DesfirePicc& picc, std::span<const uint8_t> parameters);
DesfireAnswer SelectApplication(DesfirePicc& picc, std::span<const uint8_t> parameters);
DesfireAnswer FormatPicc(DesfirePicc& picc, std::span<const uint8_t> parameters);
DesfireAnswer GetVersion(DesfirePicc& picc, std::span<const uint8_t> parameters);

}  // namespace sim
