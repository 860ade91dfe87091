// Bytes taken off the port ahead of the reply being assembled. An ASCII
// receive reads everything that is waiting in one go; what follows the line
// end of the reply it returns stays here, first in line for the next read.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace readerlib {

class ReadAheadBuffer {
 public:
  // Two longest replies: a 1024-character line with its CR LF, twice.
  static constexpr size_t kCapacity = 2 * 1026;

  bool Empty() const { return start_ == end_; }
  size_t Size() const { return end_ - start_; }

  // Moves up to `count` of the oldest bytes to `target`; returns how many.
  int Take(uint8_t* target, int count) {
    const size_t taken = std::min(Size(), static_cast<size_t>(std::max(count, 0)));
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(start_), taken, target);
    start_ += taken;
    if (Empty()) Clear();
    return static_cast<int>(taken);
  }
  uint8_t TakeByte() {
    uint8_t byte = 0;
    Take(&byte, 1);
    return byte;
  }

  // Room behind the waiting bytes for a read; Added() then counts what the
  // read put there.
  std::span<uint8_t> FreeSpace() {
    if (start_ != 0) {
      std::copy(bytes_.begin() + static_cast<std::ptrdiff_t>(start_),
                bytes_.begin() + static_cast<std::ptrdiff_t>(end_), bytes_.begin());
      end_ -= start_;
      start_ = 0;
    }
    return {bytes_.data() + end_, bytes_.size() - end_};
  }
  void Added(int count) { end_ = std::min(bytes_.size(), end_ + static_cast<size_t>(std::max(count, 0))); }

  void Clear() { start_ = end_ = 0; }

 private:
  std::array<uint8_t, kCapacity> bytes_{};
  size_t start_ = 0;
  size_t end_ = 0;
};

}  // namespace readerlib
