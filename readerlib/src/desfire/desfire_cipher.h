// DES or two-key triple DES under one key, with the chaining modes that
// DESFire and the SAM use. All lengths are whole 8-byte blocks; a trailing
// partial block is ignored by the DES service.
#pragma once

#include <array>
#include <span>

#include "desfire/engine_state.h"
#include "desfire/outcome.h"

namespace readerlib {

inline constexpr size_t kCipherBlockSize = 8;
inline constexpr size_t kMacSize = 4;

using CipherBlock = std::array<uint8_t, kCipherBlockSize>;
using Mac = std::array<uint8_t, kMacSize>;

class DesfireCipher {
 public:
  // Two-key triple DES under a 16-byte key; a key with equal halves acts as
  // single DES.
  static DesfireCipher TripleDes(const SessionKey& key) { return DesfireCipher(key, false); }
  // The cipher of an authenticated session: single DES with the first 8
  // bytes of the session key when the authentication key had equal halves.
  static DesfireCipher ForSession(const Session& session) { return DesfireCipher(session.key, session.singleDes); }

  // CBC encryption with the IV (zero by default).
  ByteString Encrypt(std::span<const uint8_t> data, const CipherBlock& iv = {}) const;
  // CBC decryption with a zero IV.
  ByteString Decrypt(std::span<const uint8_t> data) const;
  // Decipher-and-chain ("send mode") for data sent to the card: block 1 =
  // D(block 1), every further block = D(block XOR previous result).
  ByteString DecipherSendMode(std::span<const uint8_t> data) const;
  // First 4 bytes of the CBC encryption's last block over the data padded
  // with zeros to whole blocks.
  Mac ComputeMac(std::span<const uint8_t> data) const;

 private:
  DesfireCipher(const SessionKey& key, bool singleDes);

  SessionKey key_;
  uint8_t flags_;
};

// Zero padding to whole cipher blocks.
void PadToBlocks(ByteString& data);

}  // namespace readerlib
