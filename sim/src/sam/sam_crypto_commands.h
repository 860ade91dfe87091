// SAM commands that work under the channel's DESFire card session: Load
// Init Vector (71), Verify MAC (5C), Generate MAC (7C), Decipher Data (DD),
// Encipher Data (ED), Change Key PICC (C4). The MAC and data cipher
// commands start from the loaded IV, once; otherwise from zero.
#pragma once

#include "sam/sam_apdu.h"
#include "sam/sam_state.h"

namespace sim {

SamResponse LoadInitVector(SamState& sam, SamChannel& channel, const SamApdu& apdu);
SamResponse VerifyMac(SamState& sam, SamChannel& channel, const SamApdu& apdu);
SamResponse GenerateMac(SamState& sam, SamChannel& channel, const SamApdu& apdu);
SamResponse DecipherData(SamState& sam, SamChannel& channel, const SamApdu& apdu);
SamResponse EncipherData(SamState& sam, SamChannel& channel, const SamApdu& apdu);
SamResponse ChangeKeyPicc(SamState& sam, SamChannel& channel, const SamApdu& apdu);

}  // namespace sim
