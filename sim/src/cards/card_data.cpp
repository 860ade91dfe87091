// The block reads and writes of the older reader families, for cards whose
// blocks have 16 bytes: the whole block, and a write of its first bytes.
#include <algorithm>

#include "cards/card.h"

namespace sim {

CardResult<std::vector<uint8_t>> Card::ReadData(int block) {
  const CardResult<Block> result = ReadBlock(block);
  return {result.status, {result.value.begin(), result.value.end()}};
}

CardStatus Card::WriteData(int block, std::span<const uint8_t> bytes) {
  const CardResult<Block> current = ReadBlock(block);
  if (current.status != CardStatus::kOk) return current.status;
  Block data = current.value;
  std::copy_n(bytes.begin(), std::min(bytes.size(), data.size()), data.begin());
  return WriteBlock(block, data);
}

}  // namespace sim
