// Byte and cipher helpers of the DESFire engine's tests: hexadecimal text,
// slicing, and the DES operations a card or SAM performs, computed with the
// DES service independently of the engine.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "desfire/counted_buffer.h"
#include "readerlib/reader.h"

// Bytes from hexadecimal text; blanks are ignored.
inline ByteString Hex(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (c != ' ') digits += c;
  }
  return DecodeHexText({reinterpret_cast<const uint8_t*>(digits.data()), digits.size()}).value();
}

inline std::string HexOf(const ByteString& bytes) {
  std::string text;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

// Block operations of the DES service for the test's own cryptograms. A
// 16-byte key is two-key triple DES, an 8-byte key single DES.
inline uint8_t KeyFlags(const ByteString& key) { return key.size() == 16 ? kDesTriple : 0; }

inline ByteString EncryptEcb(const ByteString& key, const ByteString& data) {
  ByteString out(data.size());
  ReaderDesEncrypt(static_cast<uint8_t>(KeyFlags(key) | kDesCodebook), key.data(), data.data(),
                   static_cast<int32_t>(data.size()), out.data());
  return out;
}

inline ByteString DecryptEcb(const ByteString& key, const ByteString& data) {
  ByteString out(data.size());
  ReaderDesDecrypt(static_cast<uint8_t>(KeyFlags(key) | kDesCodebook), key.data(), data.data(),
                   static_cast<int32_t>(data.size()), out.data());
  return out;
}

inline ByteString EncryptCbc(const ByteString& key, const ByteString& data) {
  ByteString out(data.size());
  ReaderDesEncrypt(KeyFlags(key), key.data(), data.data(), static_cast<int32_t>(data.size()), out.data());
  return out;
}

inline ByteString Xor(const ByteString& a, const ByteString& b) {
  ByteString out(a.size());
  for (size_t i = 0; i < a.size(); ++i) out[i] = static_cast<uint8_t>(a[i] ^ b[i]);
  return out;
}

inline ByteString Slice(const ByteString& bytes, size_t offset, size_t length) {
  return ByteString(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                    bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

inline ByteString Join(std::initializer_list<ByteString> parts) {
  ByteString joined;
  for (const ByteString& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

inline ByteString RotatedLeft(const ByteString& block) {
  return Join({Slice(block, 1, block.size() - 1), Slice(block, 0, 1)});
}

// How a card recovers data that the host deciphered in send mode:
// plain block i = E(cipher block i) XOR cipher block i-1.
inline ByteString CardReceive(const ByteString& key, const ByteString& cipher) {
  ByteString plain = EncryptEcb(key, cipher);
  for (size_t i = 8; i < plain.size(); ++i) plain[i] ^= cipher[i - 8];
  return plain;
}

// The MAC a card computes: CBC encryption with zero IV over the zero-padded
// data, first 4 bytes of the last block.
inline ByteString CardMac(const ByteString& key, ByteString data) {
  while (data.size() % 8 != 0) data.push_back(0);
  const ByteString cbc = EncryptCbc(key, data);
  return Slice(cbc, cbc.size() - 8, 4);
}
