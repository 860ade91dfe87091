// A firmware family as the simulator plays it: its version text, the wire
// commands it understands and how its registers hold the line settings.
//
// Every family lists its own wire commands as data; what a command does is
// the operation it maps to, implemented once for all families.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace sim {

// What a wire command does. The data grammar of each operation is in
// reader/op_grammar.h.
enum class Op : uint8_t {
  kReset,
  kSelect,
  kVersion,
  kAntennaOn,
  kAntennaOff,
  kUseTagType,
  kLockBlock,
  kReadUserPort,
  kWriteUserPort,
  kReadRegister,
  kWriteRegister,
  kWriteMasterKey,
  kMulti,
  kContinuousRead,
  kTransparent,
  kLogin,
  kReadBlock,
  kWriteBlock,
  kReadValue,
  kWriteValue,
  kIncrementValue,
  kDecrementValue,
  kCopyValue,
  kLedGreen,
  kLedRed,
  kLedOff,
  kHighspeedSelect,
  kApplySettings,    // "ox"
  kSetRegisterNow,   // "og"
  kSetFlagNow,       // "of"
  kStationScan,      // "g"
  kStop,             // "."
  kFirmware,         // "%"
  kSam,              // "e": a frame for the SAM slot
  kKeyTable,         // "ar", "it", "rt", "uk", "uc", "ia", "ua": the reader's key table
  kReadData,         // "r" of the older families: one block as the card has it
  kWriteData,        // "w" of the older families: the first bytes of a block
  kMydsAuthenticate, // "as": authentication to a my-d S card
  kMydsCommand,      // "z": a my-d S card command
};

struct WireCommand {
  std::string_view text;
  Op op;
};

struct FamilyProfile {
  std::string_view name;         // option name, e.g. "polyvant-1.1"
  std::string_view versionText;  // answer to "v" and start-up message
  std::span<const WireCommand> commands;
  // Baud codes this family can run at: the low bits of its "Baud Rate"
  // register (mask) and the highest code it supports.
  uint8_t baudCodeMask = 0x07;
  uint8_t maxBaudCode = 6;
  // Device-ID registers 00h up to this count (exclusive); 0 = none.
  uint8_t deviceIdRegisters = 5;
  // The family runs its bootloader: it takes firmware frames.
  bool bootloader = false;
  // Protocol used when no protocol= option is given (0 ASCII, 1 binary).
  uint8_t defaultProtocol = 0;
  // Answers firmware frames and "%" sub-commands with this bootloader text.
  std::string_view bootloaderVersion = "Bootloader 1.03";
  // The registers are those of the register layout with this version
  // prefix (empty: the family's own version text finds them).
  std::string_view registerLayout = {};
  // ASCII lines end with LF CR, and "?" comes without a line end.
  bool lineEndLfCr = false;
  // Frames it does not know are answered "?" (else not at all).
  bool answersUnknownFrames = true;
};

}  // namespace sim
