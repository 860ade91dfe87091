// SAM commands on the SAM's own keys and identity: Disable Crypto (DC),
// Change Key Entry (C1), Get Key Entry (64), Change KUC Entry (CC), Get KUC
// Entry (6C), Get Version (60).
#pragma once

#include "sam/sam_apdu.h"
#include "sam/sam_state.h"

namespace sim {

SamResponse DisableCrypto(SamState& sam, SamChannel& channel, const SamApdu& apdu);
SamResponse ChangeKeyEntry(SamState& sam, SamChannel& channel, const SamApdu& apdu);
SamResponse GetKeyEntry(SamState& sam, SamChannel& channel, const SamApdu& apdu);
SamResponse ChangeKucEntry(SamState& sam, SamChannel& channel, const SamApdu& apdu);
SamResponse GetKucEntry(SamState& sam, SamChannel& channel, const SamApdu& apdu);
SamResponse GetSamVersion(SamState& sam, SamChannel& channel, const SamApdu& apdu);

}  // namespace sim
