// SAM Authenticate Host (command 55): mutual authentication of the engine
// with the SAM, with an optionally diversified key. The host session key
// enciphers later SAM key entries.
#pragma once

#include "desfire/command_context.h"

namespace readerlib {

Outcome RunSamAuthenticateHost(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input);

// The key diversified with the SAM UID: C1 = E(K[0-7] XOR D),
// C2 = E(K[8-15] XOR C1) under K, D = 88h + UID.
SessionKey DiversifyKey(const SessionKey& key, std::span<const uint8_t> uid);

}  // namespace readerlib
