// The hexadecimal conversions every input field and the terminal use.
#include "core/hex/hex_convert.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const size_t width = input.ConsumeIntegralInRange<size_t>(0, 64);
  const std::string text = input.ConsumeRemainingBytesAsString();

  HexToNumber(text);
  // The text is arbitrary, so this length must hold for characters that are not hex digits too; an
  // odd last character adds no byte, so three characters must give one.
  if (HexPairsToBytes(text).size() != text.size() / 2) __builtin_trap();
  if (PadLeftWithZeros(text, width).size() != std::max(width, text.size())) __builtin_trap();
  EncodeField(text, true);
  EncodeField(text, false);
  if (EncodeByteField(text, true).size() > 1) __builtin_trap();
  EncodeByteField(text, false);
  // Steps of 51 visit 0, 51, 102, 153, 204 and 255 (00, 33, 66, 99, CC, FF), so both ends of the
  // byte range are tried.
  for (int byte = 0; byte < 256; byte += 51) {
    if (HexToNumber(ByteToHex(static_cast<uint8_t>(byte))) != static_cast<uint32_t>(byte)) __builtin_trap();
  }
  return 0;
}
