// DES or two-key triple DES under one key, with the chainings that DESFire
// cards, SAMs and their hosts use, built on the reader library's DES
// service.
//
// The simulated card and SAM exist to check the reader library's DESFire
// engine, so they keep their own chaining code instead of sharing the
// engine's: a chaining fault in the engine must show up as a refused
// cryptogram, not be mirrored on the other side.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sim {

inline constexpr size_t kCipherBlockSize = 8;
inline constexpr size_t kDesfireKeySize = 16;
inline constexpr size_t kMacSize = 4;

using Bytes = std::vector<uint8_t>;
using CipherBlock = std::array<uint8_t, kCipherBlockSize>;
using DesfireKey = std::array<uint8_t, kDesfireKeySize>;
using MacBytes = std::array<uint8_t, kMacSize>;

class DesCipher {
 public:
  // Two-key triple DES under a 16-byte key; a key with equal halves acts as
  // single DES.
  static DesCipher ForKey(const DesfireKey& key) { return DesCipher(key, false); }
  // The cipher of a session: single DES with the first 8 bytes of the
  // session key when the authentication key had equal halves.
  static DesCipher ForSession(const DesfireKey& sessionKey, bool singleDes) { return DesCipher(sessionKey, singleDes); }

  CipherBlock Encrypt(const CipherBlock& block) const;
  CipherBlock Decrypt(const CipherBlock& block) const;
  // Cipher block chaining over whole blocks, starting from `iv`.
  Bytes EncryptCbc(std::span<const uint8_t> data, const CipherBlock& iv = {}) const;
  Bytes DecryptCbc(std::span<const uint8_t> data, const CipherBlock& iv = {}) const;
  // How a host prepares data for a DESFire card (decipher-and-chain):
  // y1 = D(x1 XOR iv), yi = D(xi XOR yi-1).
  Bytes DecipherSendMode(std::span<const uint8_t> plain, const CipherBlock& iv = {}) const;
  // The card's inverse of send mode: xi = E(yi) XOR yi-1, x1 = E(y1).
  Bytes UndoSendMode(std::span<const uint8_t> cryptogram) const;
  // The first 4 bytes of the last block of the CBC encryption of the data,
  // zero-padded to whole blocks.
  MacBytes Mac(std::span<const uint8_t> data, const CipherBlock& iv = {}) const;

 private:
  DesCipher(const DesfireKey& key, bool singleDes);

  DesfireKey key_;
  uint8_t flags_;
};

bool HalvesEqual(const DesfireKey& key);
CipherBlock ToBlock(std::span<const uint8_t> bytes);
DesfireKey ToKey(std::span<const uint8_t> bytes);
// Zero padding to whole cipher blocks.
void PadToBlocks(Bytes& data);

}  // namespace sim
