#include "des/des_cipher.h"

#include <string.h>

#include <algorithm>

namespace readerlib {

namespace {

// Nettle's schedules accept any key but report weak ones; parity is fixed
// on a copy first so that the result never depends on a parity check.
// Triple DES runs as encrypt-decrypt-encrypt with K1, K2, K1.
void ScheduleSingle(des_ctx& schedule, const uint8_t* key) {
  std::array<uint8_t, DES_KEY_SIZE> fixed{};
  des_fix_parity(fixed.size(), fixed.data(), key);
  static_cast<void>(des_set_key(&schedule, fixed.data()));
  explicit_bzero(fixed.data(), fixed.size());
}

void ScheduleTriple(des3_ctx& schedule, const uint8_t* key) {
  std::array<uint8_t, DES3_KEY_SIZE> expanded{};
  std::copy_n(key, kDesTripleKeySize, expanded.begin());
  std::copy_n(key, kDesSingleKeySize, expanded.begin() + kDesTripleKeySize);
  des_fix_parity(expanded.size(), expanded.data(), expanded.data());
  static_cast<void>(des3_set_key(&schedule, expanded.data()));
  explicit_bzero(expanded.data(), expanded.size());
}

}  // namespace

DesCipher::DesCipher(bool triple, const uint8_t* key) : triple_(triple) {
  if (triple_) {
    ScheduleTriple(triple_schedule_, key);
  } else {
    ScheduleSingle(single_, key);
  }
}

DesCipher::~DesCipher() {
  explicit_bzero(&single_, sizeof single_);
  explicit_bzero(&triple_schedule_, sizeof triple_schedule_);
}

void DesCipher::EncryptBlock(const uint8_t* in, uint8_t* out) const {
  if (triple_) {
    des3_encrypt(&triple_schedule_, kDesBlockSize, out, in);
  } else {
    des_encrypt(&single_, kDesBlockSize, out, in);
  }
}

void DesCipher::DecryptBlock(const uint8_t* in, uint8_t* out) const {
  if (triple_) {
    des3_decrypt(&triple_schedule_, kDesBlockSize, out, in);
  } else {
    des_decrypt(&single_, kDesBlockSize, out, in);
  }
}

}  // namespace readerlib
