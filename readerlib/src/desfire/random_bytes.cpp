/*
 * Fills the whole buffer from the kernel's random source, however many calls that takes.
 */
#include "readerlib/internal/random_bytes.h"

#include <sys/random.h>

#include <cerrno>

namespace readerlib {

bool FillRandom(std::span<uint8_t> bytes) {
  size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    // On failure the buffer may be partly filled.
    if (got <= 0) return false;
    filled += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace readerlib
