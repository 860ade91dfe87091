// The host side of DESFire and SAM exchanges for tests, written out block by
// block on the DES service's codebook mode so that it shares no chaining
// code with the simulated card and SAM it checks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "cards/card.h"
#include "readerlib/internal/crc16a.h"
#include "hex_text.h"
#include "readerlib/reader.h"

namespace sim::host {

using Bytes = std::vector<uint8_t>;

inline Bytes Hex(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (c != ' ') digits += c;
  }
  return ParseHex(digits).value();
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes joined;
  for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

inline Bytes Slice(const Bytes& bytes, size_t offset, size_t length) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
               bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

inline Bytes Xor(const Bytes& a, const Bytes& b) {
  Bytes result(a.size());
  for (size_t i = 0; i < a.size(); ++i) result[i] = a[i] ^ b[i];
  return result;
}

inline Bytes RotateLeft(const Bytes& block) {
  Bytes rotated(block.begin() + 1, block.end());
  rotated.push_back(block[0]);
  return rotated;
}

// A key of 8 bytes is single DES, of 16 bytes two-key triple DES.
inline Bytes EncryptBlock(const Bytes& key, const Bytes& block) {
  Bytes out(8);
  const uint8_t flags = key.size() == 16 ? kDesCodebook | kDesTriple : kDesCodebook;
  ReaderDesEncrypt(flags, key.data(), block.data(), 8, out.data());
  return out;
}

inline Bytes DecryptBlock(const Bytes& key, const Bytes& block) {
  Bytes out(8);
  const uint8_t flags = key.size() == 16 ? kDesCodebook | kDesTriple : kDesCodebook;
  ReaderDesDecrypt(flags, key.data(), block.data(), 8, out.data());
  return out;
}

// Decipher-and-chain, as a host prepares data for the card.
inline Bytes SendMode(const Bytes& key, const Bytes& plain) {
  Bytes out;
  Bytes previous(8, 0);
  for (size_t offset = 0; offset < plain.size(); offset += 8) {
    previous = DecryptBlock(key, Xor(Slice(plain, offset, 8), previous));
    out.insert(out.end(), previous.begin(), previous.end());
  }
  return out;
}

inline Bytes CbcEncrypt(const Bytes& key, const Bytes& plain) {
  Bytes out;
  Bytes previous(8, 0);
  for (size_t offset = 0; offset < plain.size(); offset += 8) {
    previous = EncryptBlock(key, Xor(Slice(plain, offset, 8), previous));
    out.insert(out.end(), previous.begin(), previous.end());
  }
  return out;
}

inline Bytes CbcDecrypt(const Bytes& key, const Bytes& cipher) {
  Bytes out;
  Bytes previous(8, 0);
  for (size_t offset = 0; offset < cipher.size(); offset += 8) {
    const Bytes block = Slice(cipher, offset, 8);
    const Bytes plain = Xor(DecryptBlock(key, block), previous);
    out.insert(out.end(), plain.begin(), plain.end());
    previous = block;
  }
  return out;
}

inline Bytes Padded(Bytes data) {
  while (data.size() % 8 != 0) data.push_back(0);
  return data;
}

inline Bytes WithCrc(const Bytes& data) {
  Bytes out = data;
  readerlib::AppendCrc16A(out, data);
  return out;
}

// The first 4 bytes of the last CBC block over the zero-padded data.
inline Bytes Mac(const Bytes& key, const Bytes& data) {
  const Bytes cipher = CbcEncrypt(key, Padded(data));
  return Slice(cipher, cipher.size() - 8, 4);
}

// The cipher key of a session: the first 8 bytes for a single-DES session.
inline Bytes SessionCipherKey(const Bytes& rndA, const Bytes& rndB, bool singleDes) {
  const Bytes key = Join({Slice(rndA, 0, 4), Slice(rndB, 0, 4), Slice(rndA, 4, 4), Slice(rndB, 4, 4)});
  return singleDes ? Slice(key, 0, 8) : key;
}

inline bool HalvesEqual(const Bytes& key) { return std::equal(key.begin(), key.begin() + 8, key.begin() + 8); }

// Card frames of the reader's transparent command with the ISO 14443-4
// block number, checking the count and the echoed block number of each
// answer.
class CardLink {
 public:
  explicit CardLink(Card& card) : card_(card) {}

  // The status and data of the answer to one information field.
  Bytes Send(const Bytes& information) {
    Bytes frame{static_cast<uint8_t>(information.size() + 1), 0x0F, static_cast<uint8_t>(0x02 | block_)};
    frame.insert(frame.end(), information.begin(), information.end());
    const auto reply = card_.Transparent(frame);
    if (!reply || reply->size() < 3) {
      ADD_FAILURE() << "no card answer";
      return {0xFF};
    }
    EXPECT_EQ((*reply)[0], reply->size() - 1) << "count of the bytes from the PCB on";
    EXPECT_EQ((*reply)[1], 0x02 | block_) << "the block number of the request";
    block_ ^= 1;
    return Bytes(reply->begin() + 2, reply->end());
  }

 private:
  Card& card_;
  uint8_t block_ = 0;
};

}  // namespace sim::host
