/*
 * Runs DES on single blocks through the reader library and offers chained modes on top. EncryptCbc
 * and DecryptCbc leave the chaining to the library, while DecipherSendMode, UndoSendMode and Mac
 * chain here, one Encrypt or Decrypt per block. The object holds just the key and flags, so no
 * chaining state survives a call and a caller that continues a chain passes the IV itself. The
 * modes drop bytes after the last whole block, except Mac, which pads a copy.
 */
#include "crypto/des_cipher.h"

#include <algorithm>

#include "readerlib/reader.h"

namespace sim {

namespace {

CipherBlock Xor(const CipherBlock& a, const CipherBlock& b) {
  CipherBlock result;
  std::transform(a.begin(), a.end(), b.begin(), result.begin(), [](uint8_t x, uint8_t y) { return x ^ y; });
  return result;
}

CipherBlock BlockAt(std::span<const uint8_t> data, size_t offset) { return ToBlock(data.subspan(offset)); }

void PutBlock(Bytes& to, size_t offset, const CipherBlock& block) {
  std::copy(block.begin(), block.end(), to.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Rounds down: 20 bytes give 16, and fewer than 8 give 0.
size_t WholeBlocks(size_t length) { return length - length % kCipherBlockSize; }

}  // namespace

DesCipher::DesCipher(const DesfireKey& key, bool singleDes) : key_(key), flags_(singleDes ? 0 : kDesTriple) {}

CipherBlock DesCipher::Encrypt(const CipherBlock& block) const {
  CipherBlock out;
  ReaderDesEncrypt(flags_ | kDesCodebook, key_.data(), block.data(), kCipherBlockSize, out.data());
  return out;
}

CipherBlock DesCipher::Decrypt(const CipherBlock& block) const {
  CipherBlock out;
  ReaderDesDecrypt(flags_ | kDesCodebook, key_.data(), block.data(), kCipherBlockSize, out.data());
  return out;
}

Bytes DesCipher::EncryptCbc(std::span<const uint8_t> data, const CipherBlock& iv) const {
  Bytes out(WholeBlocks(data.size()));
  if (out.empty()) return out;
  // The library reads the IV from the output buffer and then overwrites it, so this copy must come
  // before the call. The return above ensures that there is room for 8 bytes.
  std::copy(iv.begin(), iv.end(), out.begin());
  ReaderDesEncrypt(flags_ | kDesIvFromOutput, key_.data(), data.data(), static_cast<int32_t>(out.size()), out.data());
  return out;
}

Bytes DesCipher::DecryptCbc(std::span<const uint8_t> data, const CipherBlock& iv) const {
  Bytes out(WholeBlocks(data.size()));
  if (out.empty()) return out;
  std::copy(iv.begin(), iv.end(), out.begin());
  ReaderDesDecrypt(flags_ | kDesIvFromOutput, key_.data(), data.data(), static_cast<int32_t>(out.size()), out.data());
  return out;
}

Bytes DesCipher::DecipherSendMode(std::span<const uint8_t> plain, const CipherBlock& iv) const {
  Bytes out(WholeBlocks(plain.size()));
  CipherBlock previous = iv;
  for (size_t offset = 0; offset < out.size(); offset += kCipherBlockSize) {
    previous = Decrypt(Xor(BlockAt(plain, offset), previous));
    PutBlock(out, offset, previous);
  }
  return out;
}

Bytes DesCipher::UndoSendMode(std::span<const uint8_t> cryptogram) const {
  Bytes out(WholeBlocks(cryptogram.size()));
  // The chain starts from zeros, so this undoes DecipherSendMode only for a zero iv; with another
  // iv the first block comes out XORed with it.
  CipherBlock previous{};
  for (size_t offset = 0; offset < out.size(); offset += kCipherBlockSize) {
    const CipherBlock block = BlockAt(cryptogram, offset);
    PutBlock(out, offset, Xor(Encrypt(block), previous));
    previous = block;
  }
  return out;
}

MacBytes DesCipher::Mac(std::span<const uint8_t> data, const CipherBlock& iv) const {
  Bytes padded(data.begin(), data.end());
  PadToBlocks(padded);
  // The card chains the MAC itself, as it does its other modes, so that a
  // fault in the reader library's chaining cannot hide on both sides.
  CipherBlock value = iv;
  // Empty data skip the loop, and the MAC is then the first 4 bytes of iv.
  for (size_t offset = 0; offset < padded.size(); offset += kCipherBlockSize) {
    value = Encrypt(Xor(BlockAt(padded, offset), value));
  }
  MacBytes mac;
  std::copy_n(value.begin(), kMacSize, mac.begin());
  return mac;
}

bool HalvesEqual(const DesfireKey& key) {
  return std::equal(key.begin(), key.begin() + kCipherBlockSize, key.begin() + kCipherBlockSize);
}

CipherBlock ToBlock(std::span<const uint8_t> bytes) {
  CipherBlock block{};
  // Short input keeps a zero tail and long input is cut. BlockAt relies on the cut, as it passes
  // everything from its offset to the end.
  std::copy_n(bytes.begin(), std::min(bytes.size(), block.size()), block.begin());
  return block;
}

DesfireKey ToKey(std::span<const uint8_t> bytes) {
  DesfireKey key{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), key.size()), key.begin());
  return key;
}

void PadToBlocks(Bytes& data) {
  // 10 bytes leave remainder 2 and grow by 6 to 16; whole blocks, and empty data, stay as they
  // are.
  const size_t remainder = data.size() % kCipherBlockSize;
  if (remainder != 0) data.resize(data.size() + kCipherBlockSize - remainder, 0);
}

}  // namespace sim
