/*
 * Tests the DES service against known answers and against chaining rebuilt from single-block
 * codebook calls. Small helpers wrap the pointer-based functions so that tests work on byte
 * vectors, with the output buffer passed in preset and returned as the result. That preset
 * matters, because it can supply the initial value (IV) and its untouched bytes reveal how far a
 * call wrote. The known answers establish the block cipher first; the hand-made chaining used for
 * the CBC and MAC tests relies on it being right.
 */
#include "des/des_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "readerlib/reader.h"

using readerlib::DesChainMac;

namespace {

using Bytes = std::vector<uint8_t>;

// Takes two digits at a time, so "0A1" gives the single byte 0x0A and the odd last digit is
// dropped.
Bytes Hex(std::string_view text) {
  Bytes bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// The values wrap after 0xFF, because the counter is a single byte.
Bytes Counting(size_t size, uint8_t first) {
  Bytes bytes(size);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

// `output` is a copy, so a caller can use the same preset for several calls. It must be at least
// as long as the whole blocks of `data`.
Bytes Encrypt(uint8_t flags, const Bytes& key, const Bytes& data, Bytes output) {
  ReaderDesEncrypt(flags, key.data(), data.data(), static_cast<int32_t>(data.size()), output.data());
  return output;
}

// The output starts as zeros, so kDesIvFromOutput would find an all-zero IV here.
Bytes Encrypt(uint8_t flags, const Bytes& key, const Bytes& data) {
  return Encrypt(flags, key, data, Bytes(data.size()));
}

Bytes Decrypt(uint8_t flags, const Bytes& key, const Bytes& data, Bytes output) {
  ReaderDesDecrypt(flags, key.data(), data.data(), static_cast<int32_t>(data.size()), output.data());
  return output;
}

Bytes Decrypt(uint8_t flags, const Bytes& key, const Bytes& data) {
  return Decrypt(flags, key, data, Bytes(data.size()));
}

// The result has the length of `a`; `b` must be at least as long.
Bytes Xor(Bytes a, const Bytes& b) {
  for (size_t i = 0; i < a.size(); ++i) a[i] ^= b[i];
  return a;
}

// The block must lie wholly inside `data`: index 2 takes bytes 16 to 23.
Bytes BlockAt(const Bytes& data, size_t index) {
  return Bytes(data.begin() + static_cast<std::ptrdiff_t>(index * 8),
               data.begin() + static_cast<std::ptrdiff_t>(index * 8 + 8));
}

// The key length selects the cipher: 16 bytes mean two-key triple DES, and other lengths leave the
// flag out.
uint8_t Strength(const Bytes& key) { return key.size() == 16 ? kDesTriple : 0; }

// Chaining by hand over single-block codebook calls, independent of the
// chaining code under test.
Bytes CbcEncryptByHand(const Bytes& key, const Bytes& iv, const Bytes& data) {
  Bytes out;
  Bytes chain = iv;
  for (size_t i = 0; i < data.size() / 8; ++i) {
    // The new cipher block is both output and the value mixed into the next plain block, so
    // `chain` has to be replaced on each round.
    chain = Encrypt(kDesCodebook | Strength(key), key, Xor(BlockAt(data, i), chain));
    out.insert(out.end(), chain.begin(), chain.end());
  }
  return out;
}

Bytes CbcDecryptByHand(const Bytes& key, const Bytes& iv, const Bytes& data) {
  Bytes out;
  Bytes previous = iv;
  for (size_t i = 0; i < data.size() / 8; ++i) {
    const Bytes plain = Xor(Decrypt(kDesCodebook | Strength(key), key, BlockAt(data, i)), previous);
    out.insert(out.end(), plain.begin(), plain.end());
    // Deciphering chains on the cipher block just consumed, not on the plain text it produced.
    previous = BlockAt(data, i);
  }
  return out;
}

// One test vector in hexadecimal; `plain` and `cipher` are single blocks of 16 digits, and `key`
// has 16 or 32.
struct KnownAnswer {
  std::string_view key;
  std::string_view plain;
  std::string_view cipher;
};

// FIPS 46-3 validation and NIST SP 800-17 known answers. The all-zero and
// FEh keys are weak keys with wrong or right parity; both must work.
constexpr std::array kSingleDesAnswers{
    KnownAnswer{"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
    KnownAnswer{"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
    KnownAnswer{"0000000000000000", "0000000000000000", "8CA64DE9C1B123A7"},
    KnownAnswer{"0101010101010101", "0000000000000000", "8CA64DE9C1B123A7"},
    KnownAnswer{"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "7359B2163E4EDC58"},
    KnownAnswer{"FEFEFEFEFEFEFEFE", "FFFFFFFFFFFFFFFF", "7359B2163E4EDC58"},
    KnownAnswer{"3000000000000000", "1000000000000001", "958E6E627A05557B"},
    KnownAnswer{"1111111111111111", "1111111111111111", "F40379AB9E0EC533"},
    KnownAnswer{"0123456789ABCDEF", "1111111111111111", "17668DFC7292532D"},
    KnownAnswer{"1111111111111111", "0123456789ABCDEF", "8A5AE1F81AB8F2DD"},
    KnownAnswer{"FEDCBA9876543210", "0123456789ABCDEF", "ED39D950FA74BCC4"},
    KnownAnswer{"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
    KnownAnswer{"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
    KnownAnswer{"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "DB958605F8C8C606"},
};

// Two-key triple DES (K1, K2, K1), checked against an independent
// implementation.
constexpr std::array kTripleDesAnswers{
    KnownAnswer{"0123456789ABCDEFFEDCBA9876543210", "0123456789ABCDEF", "1A4D672DCA6CB335"},
    KnownAnswer{"00112233445566778899AABBCCDDEEFF", "4E6F772069732074", "1D5DE89551033FDF"},
    KnownAnswer{"133457799BBCDFF10123456789ABCDEF", "0123456789ABCDEF", "A553228BCAC80EB5"},
    KnownAnswer{"00000000000000000000000000000000", "0000000000000000", "8CA64DE9C1B123A7"},
};

void ExpectKnownAnswers(uint8_t strength, const auto& answers) {
  for (const KnownAnswer& answer : answers) {
    SCOPED_TRACE(answer.key);
    const Bytes key = Hex(answer.key);
    EXPECT_EQ(Encrypt(kDesCodebook | strength, key, Hex(answer.plain)), Hex(answer.cipher));
    EXPECT_EQ(Decrypt(kDesCodebook | strength, key, Hex(answer.cipher)), Hex(answer.plain));
    // With kDesDecrypt set, the encrypt entry point must decipher as well.
    EXPECT_EQ(Encrypt(kDesCodebook | kDesDecrypt | strength, key, Hex(answer.cipher)), Hex(answer.plain));
  }
}

TEST(DesService, SingleDesKnownAnswers) { ExpectKnownAnswers(0, kSingleDesAnswers); }

TEST(DesService, TripleDesKnownAnswers) { ExpectKnownAnswers(kDesTriple, kTripleDesAnswers); }

TEST(DesService, ParityBitsAreIgnored) {
  for (const KnownAnswer& answer : kSingleDesAnswers) {
    Bytes flipped = Hex(answer.key);
    // DES takes no key material from the lowest bit of a key byte, so flipping it in all eight
    // bytes must leave the cipher text as it was.
    for (uint8_t& byte : flipped) byte ^= 0x01;
    EXPECT_EQ(Encrypt(kDesCodebook, flipped, Hex(answer.plain)), Hex(answer.cipher)) << answer.key;
  }
}

// Triple DES enciphers with K1, deciphers with K2 and enciphers with K1 again. With K1 equal to K2
// the first two steps cancel, leaving one encryption.
TEST(DesService, TripleDesWithEqualHalvesIsSingleDes) {
  const Bytes data = Counting(32, 0x30);
  for (const KnownAnswer& answer : kSingleDesAnswers) {
    const Bytes single = Hex(answer.key);
    Bytes doubled = single;
    doubled.insert(doubled.end(), single.begin(), single.end());
    // Mode 0 chains and kDesCodebook does not; the four blocks of data make the two differ.
    for (uint8_t mode : {uint8_t{0}, kDesCodebook}) {
      EXPECT_EQ(Encrypt(kDesTriple | mode, doubled, data), Encrypt(mode, single, data)) << answer.key;
    }
  }
}

struct ChainCase {
  uint8_t flags;
  std::string_view key;
};

// Covers both key lengths, each with a zero IV and with an IV taken from the output buffer.
constexpr std::array kChainCases{
    ChainCase{0, "0123456789ABCDEF"},
    ChainCase{kDesIvFromOutput, "0123456789ABCDEF"},
    ChainCase{kDesTriple, "0123456789ABCDEFFEDCBA9876543210"},
    ChainCase{kDesTriple | kDesIvFromOutput, "00112233445566778899AABBCCDDEEFF"},
};

TEST(DesService, ChainingMatchesChainingByHand) {
  const Bytes data = Counting(40, 0x11);
  const Bytes presetIv = Hex("A0B1C2D3E4F50617");
  for (const ChainCase& c : kChainCases) {
    SCOPED_TRACE(static_cast<int>(c.flags));
    const Bytes key = Hex(c.key);
    const Bytes iv = (c.flags & kDesIvFromOutput) != 0 ? presetIv : Bytes(8, 0);
    // The preset carries the non-zero IV in its first 8 bytes even for cases without
    // kDesIvFromOutput, which checks that the buffer's content is then ignored.
    Bytes preset(data.size(), 0);
    std::copy(presetIv.begin(), presetIv.end(), preset.begin());

    const Bytes cipher = Encrypt(c.flags, key, data, preset);
    EXPECT_EQ(cipher, CbcEncryptByHand(key, iv, data));
    // The hand-made result shows the chaining rule is followed; the comparison with `data` shows
    // the round trip closes.
    EXPECT_EQ(Decrypt(c.flags, key, cipher, preset), CbcDecryptByHand(key, iv, cipher));
    EXPECT_EQ(Decrypt(c.flags, key, cipher, preset), data);
  }
}

TEST(DesService, CodebookEnciphersEveryBlockAlone) {
  const Bytes key = Hex("0123456789ABCDEF");
  const Bytes block = Hex("4E6F772069732074");
  Bytes twice = block;
  twice.insert(twice.end(), block.begin(), block.end());
  Bytes preset(16, 0xA5);

  // kDesIvFromOutput is set over a preset of 0xA5 bytes, so an IV wrongly mixed into codebook mode
  // would change the first block.
  const Bytes cipher = Encrypt(kDesCodebook | kDesIvFromOutput, key, twice, preset);
  EXPECT_EQ(BlockAt(cipher, 0), Hex("3FA40E8A984D4815"));
  EXPECT_EQ(BlockAt(cipher, 1), Hex("3FA40E8A984D4815"));
  EXPECT_EQ(Decrypt(kDesCodebook | kDesIvFromOutput, key, cipher, preset), twice);
}

// XOR with a zero IV leaves the first block unchanged, so chaining shows no effect until a second
// block.
TEST(DesService, SingleChainedBlockWithZeroIvEqualsCodebook) {
  const Bytes key = Hex("133457799BBCDFF1");
  const Bytes block = Hex("0123456789ABCDEF");
  EXPECT_EQ(Encrypt(0, key, block), Encrypt(kDesCodebook, key, block));
}

// In a shared buffer the input is also the output preset, so with kDesIvFromOutput the first data
// block doubles as the IV. It has to be read before the first result overwrites it.
TEST(DesService, SharedBufferGivesSameResultAsSeparateBuffers) {
  const Bytes data = Counting(32, 0x40);
  for (const ChainCase& c : kChainCases) {
    for (uint8_t mode : {uint8_t{0}, kDesCodebook, kDesDecrypt, uint8_t(kDesCodebook | kDesDecrypt)}) {
      const auto flags = static_cast<uint8_t>(c.flags | mode);
      SCOPED_TRACE(static_cast<int>(flags));
      const Bytes key = Hex(c.key);
      // A separate output buffer preset with the data holds the same IV.
      const Bytes separate = Encrypt(flags, key, data, data);
      Bytes shared = data;
      ReaderDesEncrypt(flags, key.data(), shared.data(), static_cast<int32_t>(shared.size()), shared.data());
      EXPECT_EQ(shared, separate);
      // The buffer is refilled because the call above replaced it. Chained deciphering in place is
      // the delicate case: each cipher block is needed for the following block after its plain
      // text has taken its place.
      shared = data;
      ReaderDesDecrypt(flags, key.data(), shared.data(), static_cast<int32_t>(shared.size()), shared.data());
      EXPECT_EQ(shared, Decrypt(flags, key, data, data));
    }
  }
}

TEST(DesService, TrailingPartialBlockIsLeftUntouched) {
  const Bytes key = Hex("0123456789ABCDEFFEDCBA9876543210");
  // 20 bytes are two whole blocks and 4 bytes over; the 0xEE marker shows whether those 4 were
  // written.
  const Bytes data = Counting(20, 0x01);
  const Bytes untouched(20, 0xEE);
  for (uint8_t flags : {uint8_t{0}, kDesCodebook, kDesTriple}) {
    SCOPED_TRACE(static_cast<int>(flags));
    const Bytes cipher = Encrypt(flags, key, data, untouched);
    EXPECT_EQ(Bytes(cipher.begin(), cipher.begin() + 16), Encrypt(flags, key, Bytes(data.begin(), data.begin() + 16)));
    EXPECT_EQ(Bytes(cipher.begin() + 16, cipher.end()), Bytes(4, 0xEE));

    const Bytes plain = Decrypt(flags, key, cipher, untouched);
    EXPECT_EQ(Bytes(plain.begin(), plain.begin() + 16), Bytes(data.begin(), data.begin() + 16));
    EXPECT_EQ(Bytes(plain.begin() + 16, plain.end()), Bytes(4, 0xEE));
  }
}

TEST(DesService, MissingBuffersChangeNothing) {
  const Bytes key = Hex("0123456789ABCDEF");
  Bytes output(8, 0x5A);
  const Bytes data = Counting(8, 0);
  // Each call leaves out one thing: the key, the data, then a valid length. The output pointer
  // comes back regardless, and the 0x5A bytes must survive all three calls.
  EXPECT_EQ(ReaderDesEncrypt(0, nullptr, data.data(), 8, output.data()), output.data());
  EXPECT_EQ(ReaderDesDecrypt(0, key.data(), nullptr, 8, output.data()), output.data());
  EXPECT_EQ(DesChainMac(0, key.data(), data.data(), -8, output.data()), output.data());
  EXPECT_EQ(output, Bytes(8, 0x5A));
  EXPECT_EQ(ReaderDesEncrypt(0, key.data(), data.data(), 8, nullptr), nullptr);
}

Bytes ChainMac(uint8_t flags, const Bytes& key, const Bytes& data, Bytes output) {
  DesChainMac(flags, key.data(), data.data(), static_cast<int32_t>(data.size()), output.data());
  return output;
}

// v = C(v XOR block) by hand; C enciphers, or deciphers with kDesDecrypt.
Bytes ChainMacByHand(uint8_t flags, const Bytes& key, const Bytes& iv, const Bytes& data) {
  // Only the direction and key-strength bits are kept. Codebook mode stops Encrypt from chaining
  // by itself, and the IV flag is dropped because the IV arrives as `iv`.
  const auto codebook = static_cast<uint8_t>(kDesCodebook | (flags & (kDesDecrypt | kDesTriple)));
  Bytes value = iv;
  for (size_t i = 0; i < data.size() / 8; ++i) value = Encrypt(codebook, key, Xor(value, BlockAt(data, i)));
  return value;
}

TEST(DesService, ChainMacEnciphersOrDeciphersInTheChain) {
  // 28 bytes hold three whole blocks; the last 4 bytes must not affect the MAC.
  const Bytes data = Counting(28, 0x21);
  const Bytes presetIv = Hex("0011223344556677");
  for (const ChainCase& c : kChainCases) {
    for (uint8_t mode : {uint8_t{0}, kDesDecrypt}) {
      const auto flags = static_cast<uint8_t>(c.flags | mode);
      SCOPED_TRACE(static_cast<int>(flags));
      const Bytes key = Hex(c.key);
      const Bytes iv = (flags & kDesIvFromOutput) != 0 ? presetIv : Bytes(8, 0);
      // The buffer is 4 bytes longer than the MAC, so the 0xCC tail shows that exactly one block
      // is written.
      Bytes preset(12, 0xCC);
      std::copy(presetIv.begin(), presetIv.end(), preset.begin());

      Bytes expected = ChainMacByHand(flags, key, iv, data);
      expected.insert(expected.end(), 4, 0xCC);
      EXPECT_EQ(ChainMac(flags, key, data, preset), expected);
    }
  }
}

TEST(DesService, ChainMacWithoutDecipherIsLastCbcBlock) {
  const Bytes key = Hex("0123456789ABCDEFFEDCBA9876543210");
  const Bytes data = Counting(24, 0x70);
  const Bytes cipher = Encrypt(kDesTriple, key, data);
  // When enciphering, the MAC step is the CBC step with just the last value kept, here block 2 of
  // the three in 24 bytes.
  EXPECT_EQ(ChainMac(kDesTriple, key, data, Bytes(8)), BlockAt(cipher, 2));
}

TEST(DesService, ChainMacInSharedBufferAndWithoutCompleteBlock) {
  const Bytes key = Hex("1111111111111111");
  const Bytes data = Counting(16, 0x02);
  Bytes shared = data;
  // The result replaces the first data block, while the second must still hold its input, so
  // intermediate values may not spill into the buffer.
  DesChainMac(kDesDecrypt, key.data(), shared.data(), 16, shared.data());
  EXPECT_EQ(Bytes(shared.begin(), shared.begin() + 8), ChainMac(kDesDecrypt, key, data, Bytes(8)));
  EXPECT_EQ(Bytes(shared.begin() + 8, shared.end()), BlockAt(data, 1));

  // Seven bytes contain no whole block, so the output keeps its 0x99 preset instead of becoming
  // zeros.
  EXPECT_EQ(ChainMac(0, key, Counting(7, 0), Bytes(8, 0x99)), Bytes(8, 0x99));
}

}  // namespace
