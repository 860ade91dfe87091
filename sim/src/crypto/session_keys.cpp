/*
 * Computes authentication values from random blocks and keys; only the diversification needs a
 * cipher.
 */
#include "crypto/session_keys.h"

#include <algorithm>

#include "readerlib/internal/random_bytes.h"

namespace sim {

std::optional<CipherBlock> RandomBlock() {
  CipherBlock block;
  if (!readerlib::FillRandom(block)) return std::nullopt;
  return block;
}

CipherBlock RotateLeft(const CipherBlock& block) {
  CipherBlock rotated;
  std::rotate_copy(block.begin(), block.begin() + 1, block.end(), rotated.begin());
  return rotated;
}

DesfireKey SessionKeyOf(const CipherBlock& rndA, const CipherBlock& rndB) {
  DesfireKey key;
  // The first two copies fill the 8 bytes that a single DES session uses.
  std::copy_n(rndA.begin(), 4, key.begin());
  std::copy_n(rndB.begin(), 4, key.begin() + 4);
  std::copy_n(rndA.begin() + 4, 4, key.begin() + 8);
  std::copy_n(rndB.begin() + 4, 4, key.begin() + 12);
  return key;
}

DesfireKey DiversifiedKey(const DesfireKey& key, std::span<const uint8_t> diversification) {
  // The key encrypts itself with the diversification as IV, zero-filled or cut to 8 bytes by
  // ToBlock.
  return ToKey(DesCipher::ForKey(key).EncryptCbc(key, ToBlock(diversification)));
}

}  // namespace sim
