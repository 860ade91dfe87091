/*
 * Supplies the random blocks, rotation and key composition from which an authentication is put
 * together. The functions keep no state of their own.
 */
#include "desfire/authentication_steps.h"

#include <algorithm>

#include "readerlib/internal/random_bytes.h"

namespace readerlib {

// The block starts uninitialised and leaves here only once the generator has filled it.
std::optional<CipherBlock> DrawRandomBlock() {
  CipherBlock block;
  if (!FillRandom(block)) return std::nullopt;
  return block;
}

// 01 02 .. 08 becomes 02 .. 08 01.
CipherBlock RotateLeft(const CipherBlock& block) {
  CipherBlock rotated;
  std::rotate_copy(block.begin(), block.begin() + 1, block.end(), rotated.begin());
  return rotated;
}

SessionKey ComposeSessionKey(const CipherBlock& rndA, const CipherBlock& rndB) {
  SessionKey key;
  std::copy_n(rndA.begin(), 4, key.begin());
  std::copy_n(rndB.begin(), 4, key.begin() + 4);
  std::copy_n(rndA.begin() + 4, 4, key.begin() + 8);
  std::copy_n(rndB.begin() + 4, 4, key.begin() + 12);
  return key;
}

bool HalvesEqual(const SessionKey& key) { return std::equal(key.begin(), key.begin() + 8, key.begin() + 8); }

// Shorter input is padded with zeros rather than rejected, so callers to whom the length matters
// must check it first. ToKey does the same.
CipherBlock ToBlock(std::span<const uint8_t> bytes) {
  CipherBlock block{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), block.size()), block.begin());
  return block;
}

SessionKey ToKey(std::span<const uint8_t> bytes) {
  SessionKey key{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), key.size()), key.begin());
  return key;
}

}  // namespace readerlib
