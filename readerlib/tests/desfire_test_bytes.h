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
inline readerlib::ByteString Hex(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (c != ' ') digits += c;
  }
  return readerlib::DecodeHexText({reinterpret_cast<const uint8_t*>(digits.data()), digits.size()}).value();
}

inline std::string HexOf(const readerlib::ByteString& bytes) {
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
inline uint8_t KeyFlags(const readerlib::ByteString& key) { return key.size() == 16 ? kDesTriple : 0; }

inline readerlib::ByteString EncryptEcb(const readerlib::ByteString& key, const readerlib::ByteString& data) {
  readerlib::ByteString out(data.size());
  ReaderDesEncrypt(static_cast<uint8_t>(KeyFlags(key) | kDesCodebook), key.data(), data.data(),
                   static_cast<int32_t>(data.size()), out.data());
  return out;
}

inline readerlib::ByteString DecryptEcb(const readerlib::ByteString& key, const readerlib::ByteString& data) {
  readerlib::ByteString out(data.size());
  ReaderDesDecrypt(static_cast<uint8_t>(KeyFlags(key) | kDesCodebook), key.data(), data.data(),
                   static_cast<int32_t>(data.size()), out.data());
  return out;
}

inline readerlib::ByteString EncryptCbc(const readerlib::ByteString& key, const readerlib::ByteString& data) {
  readerlib::ByteString out(data.size());
  ReaderDesEncrypt(KeyFlags(key), key.data(), data.data(), static_cast<int32_t>(data.size()), out.data());
  return out;
}

inline readerlib::ByteString Xor(const readerlib::ByteString& a, const readerlib::ByteString& b) {
  readerlib::ByteString out(a.size());
  for (size_t i = 0; i < a.size(); ++i) out[i] = static_cast<uint8_t>(a[i] ^ b[i]);
  return out;
}

inline readerlib::ByteString Slice(const readerlib::ByteString& bytes, size_t offset, size_t length) {
  return readerlib::ByteString(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                               bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

inline readerlib::ByteString Join(std::initializer_list<readerlib::ByteString> parts) {
  readerlib::ByteString joined;
  for (const readerlib::ByteString& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

inline readerlib::ByteString RotatedLeft(const readerlib::ByteString& block) {
  return Join({Slice(block, 1, block.size() - 1), Slice(block, 0, 1)});
}

// How a card recovers data that the host deciphered in send mode:
// plain block i = E(cipher block i) XOR cipher block i-1.
inline readerlib::ByteString CardReceive(const readerlib::ByteString& key, const readerlib::ByteString& cipher) {
  readerlib::ByteString plain = EncryptEcb(key, cipher);
  for (size_t i = 8; i < plain.size(); ++i) plain[i] ^= cipher[i - 8];
  return plain;
}

// The MAC a card computes: CBC encryption with zero IV over the zero-padded
// data, first 4 bytes of the last block.
inline readerlib::ByteString CardMac(const readerlib::ByteString& key, readerlib::ByteString data) {
  while (data.size() % 8 != 0) data.push_back(0);
  const readerlib::ByteString cbc = EncryptCbc(key, data);
  return Slice(cbc, cbc.size() - 8, 4);
}
