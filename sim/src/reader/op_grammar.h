// The data grammar of each operation: how many data bytes follow the wire
// command and whether a carriage return ends them.
//
// In the ASCII protocol the data are hexadecimal text, two characters per
// byte, and a carriage return travels as itself; in the binary protocol the
// frame carries the bytes (a carriage return is the byte 0Dh). Either way
// the decoders hand the operation the same bytes.
#pragma once

#include <array>
#include <cstdint>

#include "families/family_profile.h"

namespace sim {

inline constexpr uint8_t kCarriageReturn = 0x0D;
inline constexpr int kMaxDataBytes = 512;

struct OpGrammar {
  Op op;
  int minData;
  int maxData;
  // A carriage return ends the data (and is handed on as the last byte).
  bool endsWithCarriageReturn;
};

inline constexpr std::array<OpGrammar, 39> kOpGrammar = {{
    {Op::kReset, 0, 0, false},
    {Op::kSelect, 0, 0, false},
    {Op::kVersion, 0, 0, false},
    {Op::kAntennaOn, 0, 0, false},
    {Op::kAntennaOff, 0, 0, false},
    {Op::kUseTagType, 0, 0, false},
    {Op::kLockBlock, 1, 1, false},
    {Op::kReadUserPort, 0, 0, false},
    {Op::kWriteUserPort, 1, 1, false},
    {Op::kReadRegister, 1, 1, false},
    {Op::kWriteRegister, 2, 2, false},
    {Op::kWriteMasterKey, 6, 6, false},
    {Op::kMulti, 1, 11, true},  // optional serial number, then CR
    {Op::kContinuousRead, 0, 0, false},
    {Op::kTransparent, 1, kMaxDataBytes, false},
    {Op::kLogin, 2, 8, true},  // sector [type] (key | CR)
    {Op::kReadBlock, 1, 1, false},
    {Op::kWriteBlock, 17, 17, false},
    {Op::kReadValue, 1, 1, false},
    {Op::kWriteValue, 5, 5, false},
    {Op::kIncrementValue, 5, 5, false},
    {Op::kDecrementValue, 5, 5, false},
    {Op::kCopyValue, 2, 2, false},
    {Op::kLedGreen, 0, 0, false},
    {Op::kLedRed, 0, 0, false},
    {Op::kLedOff, 0, 0, false},
    {Op::kHighspeedSelect, 1, 1, false},
    {Op::kApplySettings, 0, 0, false},
    {Op::kSetRegisterNow, 2, 2, false},
    {Op::kSetFlagNow, 2, 2, false},
    {Op::kStationScan, 0, 0, false},
    {Op::kStop, 0, 0, false},
    {Op::kFirmware, 1, 5, false},  // sub-command [PIN]
    {Op::kSam, 1, kMaxDataBytes, false},
    {Op::kKeyTable, 0, kMaxDataBytes, false},
    {Op::kReadData, 1, 1, false},
    {Op::kWriteData, 2, 17, false},  // block, then up to 16 bytes
    {Op::kMydsAuthenticate, 6, 13, false},  // option, key page and index, counter page, up to 8 bytes
    {Op::kMydsCommand, 5, kMaxDataBytes, false},  // count, the card's frame
}};

constexpr const OpGrammar& GrammarOf(Op op) {
  for (const OpGrammar& grammar : kOpGrammar) {
    if (grammar.op == op) return grammar;
  }
  return kOpGrammar.front();
}

}  // namespace sim
