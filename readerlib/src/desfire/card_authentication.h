// Authenticate (command 1): the DESFire legacy authentication with DES or
// two-key triple DES, computed by the engine (SAM mode 0 or 3) or by the
// SAM (SAM modes 1 and 2).
#pragma once

#include "desfire/command_context.h"

namespace readerlib {

Outcome RunAuthenticate(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input);

}  // namespace readerlib
