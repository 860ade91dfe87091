// The DESFire and SAM commands by number: handler, accepted input and the
// card command byte or SAM instruction. Numbers that are not listed are
// unassigned.
#pragma once

#include <array>

#include "desfire/card_authentication.h"
#include "desfire/card_commands.h"
#include "desfire/command_context.h"
#include "desfire/sam_activation.h"
#include "desfire/sam_commands.h"
#include "desfire/sam_host_authentication.h"
#include "desfire/sam_protector.h"

namespace readerlib {

// Value 06h: the whole input travels as APDU data and Le follows. Command 59 adds
// kApduP1FromInput, which gives 07h, so there the first input byte becomes P1 and only the
// remaining bytes are data.
inline constexpr uint8_t kDataAndLe = kApduData | kApduLe;
// Value 05h: P1 is taken from the input and no data are sent. The rows that use it, 50 and 52,
// accept exactly one byte, so nothing is left over after P1.
inline constexpr uint8_t kP1AndLe = kApduP1FromInput | kApduLe;

// clang-format off
inline constexpr std::array kCommandTable = {
    CommandEntry{0, RunSamActivation, Exactly(1)},
    CommandEntry{1, RunAuthenticate, Exactly(17), 0x0A, 0, kSamSuccess, EitherOf(4, 11)},
    CommandEntry{2, RunChangeKeySettings, Exactly(1), 0x54},
    CommandEntry{3, RunCardCommand, Exactly(0), 0x45},
    CommandEntry{4, RunChangeKey, Exactly(34), 0xC4, 0, kSamSuccess, EitherOf(6, 13)},
    CommandEntry{5, RunCardCommand, Exactly(1), 0x64},
    CommandEntry{6, RunCardCommand, Exactly(5), 0xCA},
    CommandEntry{7, RunCardCommand, Exactly(3), 0xDA},
    CommandEntry{8, RunContinuedCommand, Exactly(0), 0x6A},
    CommandEntry{9, RunSelectApplication, Exactly(3), 0x5A},
    CommandEntry{10, RunCardCommand, Exactly(0), 0xFC},
    CommandEntry{11, RunContinuedCommand, Exactly(0), 0x60},
    CommandEntry{12, RunCardCommand, Exactly(0), 0x6F},
    CommandEntry{13, RunCardCommand, Exactly(1), 0xF5},
    CommandEntry{14, RunChangeFileSettings, Exactly(3), 0x5F},
    CommandEntry{15, RunCreateFile, Exactly(3), 0xCD},
    CommandEntry{16, RunCreateFile, Exactly(3), 0xCB},
    CommandEntry{17, RunCreateFile, Exactly(13), 0xCC},
    CommandEntry{18, RunCreateFile, Exactly(6), 0xC1},
    CommandEntry{19, RunCreateFile, Exactly(6), 0xC0},
    CommandEntry{20, RunCardCommand, Exactly(1), 0xDF},
    CommandEntry{21, RunReadData, Exactly(6), 0xBD},
    CommandEntry{22, RunReadRecords, Exactly(9), 0xBB},
    CommandEntry{23, RunWriteData, Between(4, 233), 0x3D},
    CommandEntry{24, RunWriteRecords, Between(7, 236), 0x3B},
    CommandEntry{25, RunGetValue, Exactly(0), 0x6C},
    CommandEntry{26, RunChangeValue, Exactly(4), 0x0C},
    CommandEntry{27, RunChangeValue, Exactly(4), 0xDC},
    CommandEntry{28, RunChangeValue, Exactly(4), 0x1C},
    CommandEntry{29, RunCardCommand, Exactly(1), 0xEB},
    CommandEntry{30, RunCardCommand, Exactly(0), 0xC7},
    CommandEntry{31, RunCardCommand, Exactly(0), 0xA7},
    CommandEntry{32, RunSetFileSettings, Exactly(4)},
    CommandEntry{47, RunInitBlockNumber, Exactly(0)},
    CommandEntry{48, RunSamApdu, Exactly(2), 0xDC, kApduData},
    CommandEntry{49, RunSamChangeKeyEntry, EitherOf(62, 69), 0xC1},
    CommandEntry{50, RunSamApdu, Exactly(1), 0x64, kP1AndLe},
    CommandEntry{51, RunSamChangeKucEntry, EitherOf(9, 16), 0xCC},
    CommandEntry{52, RunSamApdu, Exactly(1), 0x6C, kP1AndLe},
    CommandEntry{53, RunSamChangeKeyPicc, EitherOf(5, 12), 0xC4},
    CommandEntry{54, RunSamApdu, Exactly(0), 0x60, kApduLe},
    CommandEntry{55, RunSamAuthenticateHost, EitherOf(19, 26), 0xA4},
    CommandEntry{56, RunSamApdu, Exactly(3), 0x5A, kApduData},
    CommandEntry{57, RunSamApdu, Exactly(0), 0xD5, kApduLe},
    CommandEntry{58, RunSamApdu, Exactly(8), 0x71, kApduData},
    // The SAM answers the first authentication step with 90 AF and the
    // cryptogram for the card, which the caller needs.
    CommandEntry{59, RunSamAuthenticatePicc1, EitherOf(11, 19), 0x0A, kApduP1FromInput | kDataAndLe, kSamMoreSteps},
    CommandEntry{60, RunSamApdu, Exactly(8), 0x0A, kApduData},
    CommandEntry{61, RunSamApdu, Between(5, 234), kSamInsVerifyMac, kApduData},
    CommandEntry{62, RunSamApdu, Between(1, 230), kSamInsGenerateMac, kApduData},
    CommandEntry{63, RunSamDecipherData, Between(11, 241), kSamInsDecipherData, kDataAndLe},
    CommandEntry{64, RunSamApdu, Between(1, 230), kSamInsEncipherData, kApduData},
    CommandEntry{66, RunSetLogicalChannel, Exactly(1)},
    CommandEntry{67, RunSetTransmissionFactor, Exactly(1)},
};
// clang-format on

// The row of a command number; null for an unassigned number.
constexpr const CommandEntry* FindCommand(uint8_t number) {
  // The search compares the stored number and does not use it as an index, because the numbering
  // has gaps: 33 to 46 and 65 have no row, so command 47 stands at index 33. The first match wins,
  // which means a second row with the same number would never be reached.
  for (const CommandEntry& entry : kCommandTable) {
    // The pointer leads into the constant table, so it stays valid for the whole program and the
    // caller must not free it. The handler needs this row as its argument: RunCreateFile serves
    // commands 15 to 19 and tells them apart only by `code`. The card handlers index their input
    // without checking its size, so the row's lengths must have accepted it first. For command 23
    // the longest input, 233, is 3 offset bytes plus 230 data bytes.
    if (entry.number == number) return &entry;
  }
  // Reached for the gaps and for numbers above 67; test for null before reading the row.
  return nullptr;
}

}  // namespace readerlib
