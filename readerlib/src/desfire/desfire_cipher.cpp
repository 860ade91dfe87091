/*
 * Runs the DES service with one session key and a flag for single or triple DES, both fixed at
 * construction. Sending uses the decryption function even to protect data, chained block by block,
 * and MACs come from the same chaining routine. Only ComputeMac pads for itself.
 */
#include "desfire/desfire_cipher.h"

#include <algorithm>

#include "des/des_service.h"
#include "readerlib/reader.h"

namespace readerlib {

DesfireCipher::DesfireCipher(const SessionKey& key, bool singleDes) : key_(key), flags_(singleDes ? 0 : kDesTriple) {}

void PadToBlocks(ByteString& data) {
  // Nine bytes grow to 16, while 16 bytes and empty data stay as they are.
  const size_t remainder = data.size() % kCipherBlockSize;
  if (remainder != 0) data.resize(data.size() + kCipherBlockSize - remainder, 0);
}

ByteString DesfireCipher::Encrypt(std::span<const uint8_t> data, const CipherBlock& iv) const {
  ByteString output(data.size());
  // The IV is handed over in the output buffer, which needs room for one block.
  if (output.size() < kCipherBlockSize) return output;
  std::copy(iv.begin(), iv.end(), output.begin());
  ReaderDesEncrypt(static_cast<uint8_t>(flags_ | kDesIvFromOutput), key_.data(), data.data(),
                   static_cast<int32_t>(data.size()), output.data());
  return output;
}

ByteString DesfireCipher::Decrypt(std::span<const uint8_t> data) const {
  ByteString output(data.size());
  ReaderDesDecrypt(flags_, key_.data(), data.data(), static_cast<int32_t>(data.size()), output.data());
  return output;
}

// Each block is one step of the chained check value with the decryption
// function, seeded with the previous result as IV.
ByteString DesfireCipher::DecipherSendMode(std::span<const uint8_t> data) const {
  ByteString output(data.size(), 0);
  // A trailing partial block is not processed and stays zero, so callers pad first.
  for (size_t offset = 0; offset + kCipherBlockSize <= data.size(); offset += kCipherBlockSize) {
    if (offset > 0) {
      // DesChainMac takes its IV from the place it writes to; the first block starts from the zero
      // fill.
      std::copy_n(output.begin() + static_cast<std::ptrdiff_t>(offset - kCipherBlockSize), kCipherBlockSize,
                  output.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    DesChainMac(static_cast<uint8_t>(flags_ | kDesDecrypt | kDesIvFromOutput), key_.data(), data.data() + offset,
                kCipherBlockSize, output.data() + offset);
  }
  return output;
}

Mac DesfireCipher::ComputeMac(std::span<const uint8_t> data) const {
  ByteString padded(data.begin(), data.end());
  PadToBlocks(padded);
  CipherBlock value{};
  DesChainMac(flags_, key_.data(), padded.data(), static_cast<int32_t>(padded.size()), value.data());
  Mac mac;
  // The MAC is the first half of the final 8-byte chain value.
  std::copy_n(value.begin(), kMacSize, mac.begin());
  return mac;
}

}  // namespace readerlib
