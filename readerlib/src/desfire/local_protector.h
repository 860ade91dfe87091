// Protected card data computed by the engine with the session key of the
// card authentication (or the session key the SAM handed over in mode 2).
#pragma once

#include "desfire/data_protector.h"
#include "desfire/desfire_cipher.h"

namespace readerlib {

class LocalProtector final : public DataProtector {
 public:
  explicit LocalProtector(const DesfireCipher& cipher) : cipher_(cipher) {}

  Result<ByteString> Encipher(std::span<const uint8_t> plain) override;
  Result<ByteString> Mac(std::span<const uint8_t> data) override;
  Failure VerifyMac(std::span<const uint8_t> data, std::span<const uint8_t> mac) override;
  Result<ByteString> Decipher(std::span<const uint8_t> cipher, size_t plainLength) override;

 private:
  DesfireCipher cipher_;
};

}  // namespace readerlib
