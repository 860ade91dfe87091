// One DES or two-key triple DES key schedule with single-block operations.
// The chaining modes of the DES service and the firmware image decryption
// are built on this class; the block functions themselves are Nettle's.
#pragma once

#include <nettle/des.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace readerlib {

inline constexpr size_t kDesBlockSize = 8;
inline constexpr size_t kDesSingleKeySize = 8;
inline constexpr size_t kDesTripleKeySize = 16;

using DesBlock = std::array<uint8_t, kDesBlockSize>;

class DesCipher {
 public:
  // `key` holds kDesSingleKeySize bytes, or kDesTripleKeySize bytes (K1, K2)
  // when `triple` is set. Parity bits are ignored and weak keys are accepted:
  // card default keys are all zero.
  DesCipher(bool triple, const uint8_t* key);
  ~DesCipher();
  DesCipher(const DesCipher&) = delete;
  DesCipher& operator=(const DesCipher&) = delete;

  // `in` and `out` may be the same block.
  void EncryptBlock(const uint8_t* in, uint8_t* out) const;
  void DecryptBlock(const uint8_t* in, uint8_t* out) const;

 private:
  bool triple_;
  des_ctx single_{};
  des3_ctx triple_schedule_{};
};

}  // namespace readerlib
