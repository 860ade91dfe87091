// Control commands for a reader's SAM slot:
//
//   sam insert [speed=HEX] [uid=HEX]   a new SAM (default key entries)
//   sam remove                         empties the slot
//   sam get-entry NN                   key entry NN (2 hex digits), 59 bytes in hex
//   sam set-entry NN HEX               replaces key entry NN without checks
#pragma once

#include "control/control_commands.h"

namespace sim {

ControlCommands::Result SamCommand(SimulatedReader& reader, std::span<const std::string> words);

}  // namespace sim
