// Control commands for a DESFire card in a reader's field:
//
//   card desfire-dump                       the card in one line
//   card desfire-app AID SETTINGS KEYS [KEY] a new application: AID (6 hex
//                                           digits), key settings (2), number
//                                           of keys (decimal), all keys KEY
//                                           (32 hex digits; default zeros)
//   card desfire-key AID N KEY              sets key N (decimal) of the
//                                           application (000000: master level)
#pragma once

#include "control/control_commands.h"

namespace sim {

ControlCommands::Result DesfireDump(SimulatedReader& reader, std::span<const std::string> words);
ControlCommands::Result DesfireApplicationCreate(SimulatedReader& reader, std::span<const std::string> words);
ControlCommands::Result DesfireKeySet(SimulatedReader& reader, std::span<const std::string> words);

}  // namespace sim
