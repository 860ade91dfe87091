// Handlers of the DESFire card commands and of the engine's own settings
// commands (file settings, block number).
#pragma once

#include "desfire/command_context.h"

namespace readerlib {

// The command byte followed by the input.
Outcome RunCardCommand(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input);
// As RunCardCommand, collecting continuation frames.
Outcome RunContinuedCommand(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input);
// Clears the authenticated flags of the card session and the host session before the frame goes
// out, so both are gone even if the card refuses the selection or gives no reply.
Outcome RunSelectApplication(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input);
Outcome RunCreateFile(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input);
Outcome RunReadData(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input);
// Record size 16 with 10 records expects 160 data bytes; 15 records make 240, over the limit of
// 230, and end in the out-of-range marker before a frame is sent.
Outcome RunReadRecords(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input);
Outcome RunWriteData(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input);
// Input bytes 3 to 5 are skipped, since the length field sent is the size of the data.
Outcome RunWriteRecords(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input);
Outcome RunGetValue(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input);
Outcome RunChangeValue(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input);
Outcome RunChangeKeySettings(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input);
// Leaves the stored file settings as they were; later file commands follow the new ones only after
// RunSetFileSettings.
Outcome RunChangeFileSettings(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input);
Outcome RunChangeKey(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input);
Outcome RunSetFileSettings(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input);
Outcome RunInitBlockNumber(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input);

}  // namespace readerlib
