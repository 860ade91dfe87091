// Handlers of the SAM commands and of the engine's SAM settings (logical
// channel, transmission factor).
#pragma once

#include "desfire/command_context.h"

namespace readerlib {

// An APDU shaped by the table row (instruction, kApdu... bits) from the input.
Outcome RunSamApdu(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input);
Outcome RunSamAuthenticatePicc1(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input);
Outcome RunSamDecipherData(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input);
Outcome RunSamChangeKeyEntry(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input);
Outcome RunSamChangeKucEntry(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input);
Outcome RunSamChangeKeyPicc(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input);
Outcome RunSetLogicalChannel(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input);
Outcome RunSetTransmissionFactor(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input);

// SAM Change Key PICC from KeyCompMeth(1) + OldKeyNo(1) + OldKeyV(1) +
// NewKeyNo(1) + NewKeyV(1) [+ UID(7)]; "?" when the method asks for the UID
// and it is missing.
Result<Apdu> ChangeKeyPiccApdu(std::span<const uint8_t> input);

// 88h followed by the 7-byte UID: the diversification input of the SAM.
ByteString DiversificationInput(std::span<const uint8_t> uid);

inline constexpr size_t kUidSize = 7;

}  // namespace readerlib
