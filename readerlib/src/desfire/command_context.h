// What every command handler works with, and the shape of one row of the
// command table.
#pragma once

#include <span>

#include "desfire/card_link.h"
#include "desfire/engine_state.h"
#include "desfire/outcome.h"
#include "desfire/reader_link.h"
#include "desfire/sam_link.h"

class CReaderClass;

namespace readerlib {

class CommandContext {
 public:
  CommandContext(CReaderClass& reader, DesfireEngineState& state)
      : state(state), link(reader), card(link, state.blockNumber), sam(link, state) {}
  CommandContext(const CommandContext&) = delete;
  CommandContext& operator=(const CommandContext&) = delete;

  SamChannelState& Channel() { return state.Current(); }
  // SAM modes 1 and 2 use the SAM for the card authentication.
  bool SamAuthenticates() {
    return Channel().samMode == SamMode::kFullCrypto || Channel().samMode == SamMode::kKeyStore;
  }

  DesfireEngineState& state;
  ReaderLink link;
  CardLink card;
  SamLink sam;
};

// Accepted input lengths in bytes: shortest..longest, or the one
// alternative length. Input longer than `longest` gives "R" when
// `longerIsOutOfRange`, else "?"; shorter input gives "?".
struct InputLengths {
  uint8_t shortest = 0;
  uint8_t longest = 0;
  uint8_t alternative = 0;  // 0: none
  bool longerIsOutOfRange = false;

  bool Accepts(size_t length) const {
    return (length >= shortest && length <= longest) || (alternative != 0 && length == alternative);
  }
};

constexpr InputLengths Exactly(uint8_t length) { return {length, length, 0, false}; }
constexpr InputLengths EitherOf(uint8_t length, uint8_t alternative) { return {length, length, alternative, false}; }
constexpr InputLengths Between(uint8_t shortest, uint8_t longest) { return {shortest, longest, 0, true}; }

// Which parts of a SAM APDU come from the input: P1 (its first byte), the
// data (the rest, sent with Lc), and whether Le 00 follows.
inline constexpr uint8_t kApduP1FromInput = 0x01;
inline constexpr uint8_t kApduData = 0x02;
inline constexpr uint8_t kApduLe = 0x04;

struct CommandEntry;
using CommandHandler = Outcome (*)(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input);

struct CommandEntry {
  uint8_t number;
  CommandHandler handler;
  InputLengths input;
  uint8_t code = 0;                   // DESFire command byte or SAM instruction
  uint8_t apduShape = 0;              // SAM commands: kApdu... bits
  uint16_t samSuccess = kSamSuccess;  // the status word that completes the SAM command
  InputLengths samInput{};            // input of the SAM form (SAM modes 1 and 2), if the command has one
};

}  // namespace readerlib
