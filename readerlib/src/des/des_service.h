// The library-internal part of the DES service. ReaderDesEncrypt and
// ReaderDesDecrypt are declared in readerlib/reader.h together with the flags.
#pragma once

#include <cstdint>

namespace readerlib {

// Chains the complete 8-byte blocks of `data` into one 8-byte value:
// v = IV, then v = C(v XOR block) for every block, where C is the encryption
// function, or the decryption function with kDesDecrypt. The IV follows the
// rules of ReaderDesEncrypt (kDesIvFromOutput, ignored with kDesCodebook).
// v is written to the first 8 bytes of `output` after every block, so with
// no complete block the output is left untouched. With kDesDecrypt this is
// the decipher-and-chain transformation that DESFire expects for data the
// reader sends to the card. Data and output may be the same buffer.
// Returns `output`.
uint8_t* DesChainMac(uint8_t flags, const uint8_t* key, const uint8_t* data, int32_t length, uint8_t* output);

}  // namespace readerlib
