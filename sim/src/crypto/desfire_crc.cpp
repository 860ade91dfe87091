/*
 * Frames data with CRC and padding and checks such frames; LengthBeforeCrc finds an unknown length
 * by trying candidates with CrcAndPaddingFollow.
 */
#include "crypto/desfire_crc.h"

#include <algorithm>

#include "readerlib/internal/crc16a.h"

namespace sim {

void AppendCrc(Bytes& to, std::span<const uint8_t> data) { readerlib::AppendCrc16A(to, data); }

Bytes WithCrcAndPadding(std::span<const uint8_t> data) {
  Bytes block(data.begin(), data.end());
  AppendCrc(block, data);
  PadToBlocks(block);
  return block;
}

bool CrcAndPaddingFollow(std::span<const uint8_t> plain, size_t length) {
  // Without room for the two CRC bytes the check fails here, which also keeps first and subspan in
  // range.
  if (length + 2 > plain.size()) return false;
  Bytes expected;
  AppendCrc(expected, plain.first(length));
  const auto trailer = plain.subspan(length);
  return std::equal(expected.begin(), expected.end(), trailer.begin()) &&
         std::all_of(trailer.begin() + 2, trailer.end(), [](uint8_t byte) { return byte == 0; });
}

std::optional<size_t> LengthBeforeCrc(std::span<const uint8_t> plain) {
  // Runs from 7 down to 0: 16 plain bytes are tried as lengths 7, 8 and so on to 14.
  for (size_t padding = kCipherBlockSize; padding-- > 0;) {
    if (padding + 2 > plain.size()) continue;
    const size_t length = plain.size() - 2 - padding;
    if (CrcAndPaddingFollow(plain, length)) return length;
  }
  return std::nullopt;
}

}  // namespace sim
