// SAM mode (command 0): switches the SAM of the current logical channel off,
// or activates it (answer to reset, speed negotiation, information field
// size) and sets the channel's SAM mode.
#pragma once

#include "desfire/command_context.h"

namespace readerlib {

Outcome RunSamActivation(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input);

}  // namespace readerlib
