// The ATR parser of the ATR Parser window and tagwright-cli: the text typed
// into the ATR field, and any ATR bytes (given to the parser as hexadecimal
// pairs, the way the PC/SC State window hands over a card's ATR).
#include "core/hex/hex_convert.h"
#include "core/tools/atr_parser.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

namespace {

void CheckResult(const atr::Result& result) {
  // Every parse says something: at least the echo of the ATR or an error.
  if (result.empty()) __builtin_trap();
  atr::HasError(result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const bool asBytes = input.ConsumeBool();
  const std::string raw = input.ConsumeRemainingBytesAsString();
  if (atr::AtrBytes(raw).size() > raw.size() / 2) __builtin_trap();
  CheckResult(atr::ParseAtr(raw));
  if (asBytes) {
    std::string pairs;
    for (const char byte : raw) pairs += ByteToHex(static_cast<uint8_t>(byte)) + " ";
    if (atr::AtrBytes(pairs) != raw) __builtin_trap();
    CheckResult(atr::ParseAtr(pairs));
  }
  return 0;
}
