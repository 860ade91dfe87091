// An authenticated session of the simulated DESFire card: the key it was
// opened with and the session cipher, and how that cipher protects file
// data in both directions.
#pragma once

#include <optional>
#include <span>

#include "cards/desfire_access.h"
#include "crypto/des_cipher.h"

namespace sim {

class DesfireSession {
 public:
  DesfireSession(uint8_t keyNumber, const DesfireKey& sessionKey, bool singleDes)
      : keyNumber_(keyNumber), cipher_(DesCipher::ForSession(sessionKey, singleDes)) {}

  uint8_t KeyNumber() const { return keyNumber_; }
  const DesCipher& Cipher() const { return cipher_; }

  // Data for the host: as they are, with the MAC appended, or with CRC and
  // zero padding CBC-encrypted from a zero IV.
  Bytes Protect(Protection protection, std::span<const uint8_t> data) const;
  // Data from the host, `plainLength` bytes once unprotected: the MAC
  // checked and removed, or the send-mode cryptogram undone with CRC and
  // padding checked. Empty when a check fails or the length is wrong.
  std::optional<Bytes> Unprotect(Protection protection, std::span<const uint8_t> received, size_t plainLength) const;

 private:
  uint8_t keyNumber_;
  DesCipher cipher_;
};

}  // namespace sim
