// Protected card data computed by the SAM (SAM mode 1), which holds the
// session key of the card authentication.
#pragma once

#include "desfire/data_protector.h"
#include "desfire/sam_link.h"

namespace readerlib {

class SamProtector final : public DataProtector {
 public:
  explicit SamProtector(SamLink& sam) : sam_(sam) {}

  Result<ByteString> Encipher(std::span<const uint8_t> plain) override;
  Result<ByteString> Mac(std::span<const uint8_t> data) override;
  Failure VerifyMac(std::span<const uint8_t> data, std::span<const uint8_t> mac) override;
  Result<ByteString> Decipher(std::span<const uint8_t> cipher, size_t plainLength) override;

 private:
  SamLink& sam_;
};

// SAM instructions of the cryptographic commands.
inline constexpr uint8_t kSamInsVerifyMac = 0x5C;
inline constexpr uint8_t kSamInsGenerateMac = 0x7C;
inline constexpr uint8_t kSamInsDecipherData = 0xDD;
inline constexpr uint8_t kSamInsEncipherData = 0xED;

}  // namespace readerlib
