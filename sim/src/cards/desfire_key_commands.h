// DESFire commands of authentication and keys: Authenticate (0A), Change
// Key Settings (54), Get Key Settings (45), Change Key (C4), Get Key
// Version (64). Each takes the parameters after the command byte.
#pragma once

#include "cards/desfire_picc.h"

namespace sim {

DesfireAnswer Authenticate(DesfirePicc& picc, std::span<const uint8_t> parameters);
DesfireAnswer ChangeKeySettings(DesfirePicc& picc, std::span<const uint8_t> parameters);
DesfireAnswer GetKeySettings(DesfirePicc& picc, std::span<const uint8_t> parameters);
DesfireAnswer ChangeKey(DesfirePicc& picc, std::span<const uint8_t> parameters);
DesfireAnswer GetKeyVersion(DesfirePicc& picc, std::span<const uint8_t> parameters);

}  // namespace sim
