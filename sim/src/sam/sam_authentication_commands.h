// SAM commands of the two authentications it takes part in: Authenticate
// Host (A4, the engine to the SAM), Select Application (5A), Authenticate
// PICC (0A, the SAM as the host side of a DESFire card authentication) and
// Dump Session Key (D5).
#pragma once

#include "sam/sam_apdu.h"
#include "sam/sam_state.h"

namespace sim {

SamResponse AuthenticateHost(SamState& sam, SamChannel& channel, const SamApdu& apdu);
SamResponse SelectSamApplication(SamState& sam, SamChannel& channel, const SamApdu& apdu);
SamResponse AuthenticatePicc(SamState& sam, SamChannel& channel, const SamApdu& apdu);
SamResponse DumpSessionKey(SamState& sam, SamChannel& channel, const SamApdu& apdu);

}  // namespace sim
