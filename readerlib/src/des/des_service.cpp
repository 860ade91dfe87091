/*
 * Enciphers, deciphers and chains data with DES or two-key triple DES, in CBC or codebook mode as
 * the flags select. Each entry point checks its arguments, builds a DesCipher for that one call
 * and works through the complete 8-byte blocks, leaving trailing bytes alone. The output buffer
 * can also supply the IV, so it is read before the first block is written. Encryption runs
 * forwards and decryption backwards, which lets both work in place.
 */
#include "des/des_service.h"

#include <algorithm>

#include "des/des_cipher.h"
#include "readerlib/reader.h"

namespace readerlib {
namespace {

// When this fails, the entry points return with the output untouched. A length of 0 passes and
// simply yields no blocks.
bool ArgumentsUsable(const uint8_t* key, const uint8_t* data, int32_t length, const uint8_t* output) {
  return key != nullptr && data != nullptr && output != nullptr && length >= 0;
}

// A length of 20 gives 2 blocks and the last 4 bytes are ignored. The length must already be known
// to be non-negative, since the cast would turn -1 into a huge count.
size_t CompleteBlocks(int32_t length) { return static_cast<size_t>(length) / kDesBlockSize; }

// Read before anything is written, because the output buffer may also be the
// data buffer.
DesBlock InitialVector(uint8_t flags, const uint8_t* output) {
  DesBlock iv{};
  // With kDesIvFromOutput in a chained mode, eight bytes must be readable at `output` even if the
  // data holds no complete block, because the callers fetch the IV before their loops.
  if ((flags & kDesIvFromOutput) != 0 && (flags & kDesCodebook) == 0) {
    std::copy_n(output, kDesBlockSize, iv.begin());
  }
  return iv;
}

DesBlock LoadBlock(const uint8_t* bytes) {
  DesBlock block;
  std::copy_n(bytes, kDesBlockSize, block.begin());
  return block;
}

void XorInto(DesBlock& block, const uint8_t* with) {
  for (size_t i = 0; i < kDesBlockSize; ++i) block[i] ^= with[i];
}

bool Chained(uint8_t flags) { return (flags & kDesCodebook) == 0; }
bool Triple(uint8_t flags) { return (flags & kDesTriple) != 0; }

void EncryptBlocks(uint8_t flags, const DesCipher& cipher, const uint8_t* data, size_t blocks,
                   uint8_t* output) {
  DesBlock chain = InitialVector(flags, output);
  for (size_t i = 0; i < blocks; ++i) {
    DesBlock block = LoadBlock(data + i * kDesBlockSize);
    // In codebook mode the chain starts as zeros and is never updated, so this XOR changes
    // nothing.
    XorInto(block, chain.data());
    cipher.EncryptBlock(block.data(), block.data());
    if (Chained(flags)) chain = block;
    std::copy(block.begin(), block.end(), output + i * kDesBlockSize);
  }
}

// From the last block to the first: block i needs the cipher text of block
// i - 1, which is still intact when data and output share one buffer.
void DecryptBlocks(uint8_t flags, const DesCipher& cipher, const uint8_t* data, size_t blocks,
                   uint8_t* output) {
  const DesBlock iv = InitialVector(flags, output);
  for (size_t i = blocks; i-- > 0;) {
    DesBlock block;
    cipher.DecryptBlock(data + i * kDesBlockSize, block.data());
    // For three blocks the order is 2, 1, 0: block 2 is XORed with cipher text 1, block 1 with
    // cipher text 0, and block 0 with the IV.
    if (Chained(flags)) XorInto(block, i == 0 ? iv.data() : data + (i - 1) * kDesBlockSize);
    std::copy(block.begin(), block.end(), output + i * kDesBlockSize);
  }
}

}  // namespace

uint8_t* DesChainMac(uint8_t flags, const uint8_t* key, const uint8_t* data, int32_t length, uint8_t* output) {
  if (!ArgumentsUsable(key, data, length, output)) return output;
  const DesCipher cipher(Triple(flags), key);
  const bool decipher = (flags & kDesDecrypt) != 0;
  DesBlock value = InitialVector(flags, output);
  for (size_t i = 0; i < CompleteBlocks(length); ++i) {
    // The XOR comes before the cipher in both directions, so kDesDecrypt here differs from
    // ReaderDesDecrypt, which XORs afterwards. kDesCodebook only drops the IV; the blocks are
    // still chained.
    XorInto(value, data + i * kDesBlockSize);
    if (decipher) {
      cipher.DecryptBlock(value.data(), value.data());
    } else {
      cipher.EncryptBlock(value.data(), value.data());
    }
    std::copy(value.begin(), value.end(), output);
  }
  return output;
}

}  // namespace readerlib

using readerlib::ArgumentsUsable;
using readerlib::CompleteBlocks;
using readerlib::DecryptBlocks;
using readerlib::DesCipher;
using readerlib::EncryptBlocks;
using readerlib::Triple;

uint8_t* ReaderDesEncrypt(uint8_t flags, const uint8_t* key, const uint8_t* data, int32_t length, uint8_t* output) {
  // The direction bit is cleared before handing over; the triple, codebook and IV flags keep their
  // meaning.
  if ((flags & kDesDecrypt) != 0) {
    return ReaderDesDecrypt(static_cast<uint8_t>(flags & ~kDesDecrypt), key, data, length, output);
  }
  if (!ArgumentsUsable(key, data, length, output)) return output;
  const DesCipher cipher(Triple(flags), key);
  EncryptBlocks(flags, cipher, data, CompleteBlocks(length), output);
  return output;
}

// Only complete blocks from the start are deciphered, the same blocks that
// encryption enciphers, so that decryption undoes encryption for any length.
uint8_t* ReaderDesDecrypt(uint8_t flags, const uint8_t* key, const uint8_t* data, int32_t length, uint8_t* output) {
  if (!ArgumentsUsable(key, data, length, output)) return output;
  const DesCipher cipher(Triple(flags), key);
  DecryptBlocks(flags, cipher, data, CompleteBlocks(length), output);
  return output;
}
