/*
 * Runs DES over hex text and grades keys. Run is the main path: it pads key, data and IV to whole
 * blocks, works out the flags, turns digits into bytes, calls the reader library and returns the
 * output as hex. KeyStrengthLabels is a separate path that looks up each key half in the weak and
 * semi-weak tables. It and ServiceFlags need a key that has been through NormaliseKey, because
 * they tell a single from a double key by its digit count alone.
 */
#include "core/tools/des_tool.h"

#include <readerlib/reader.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <vector>

#include "core/hex/hex_convert.h"

namespace destool {

namespace {

constexpr std::size_t kBlockSize = 8;
constexpr uint8_t kParityCleared = 0xFE;

using KeyHalf = std::array<uint8_t, kBlockSize>;

// The lowest bit of each DES key byte is parity and takes no part in the cipher, so 0x1E and 0x1F
// both become 0x1E here. Table entries and tested halves must both be masked, or a key with other
// parity bits would miss its entry.
constexpr KeyHalf WithoutParity(KeyHalf key) {
  for (uint8_t& byte : key) byte &= kParityCleared;
  return key;
}

// The weak and semi-weak DES keys published with the standard (FIPS PUB 74),
// compared without their parity bits.
constexpr std::array<KeyHalf, 4> kWeakKeys = {
    WithoutParity({0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01}),
    WithoutParity({0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE}),
    WithoutParity({0x1F, 0x1F, 0x1F, 0x1F, 0x0E, 0x0E, 0x0E, 0x0E}),
    WithoutParity({0xE0, 0xE0, 0xE0, 0xE0, 0xF1, 0xF1, 0xF1, 0xF1}),
};
// Six pairs: each key of a pair undoes encryption under the other.
constexpr std::array<KeyHalf, 12> kSemiWeakKeys = {
    WithoutParity({0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE}),
    WithoutParity({0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01}),
    WithoutParity({0x1F, 0xE0, 0x1F, 0xE0, 0x0E, 0xF1, 0x0E, 0xF1}),
    WithoutParity({0xE0, 0x1F, 0xE0, 0x1F, 0xF1, 0x0E, 0xF1, 0x0E}),
    WithoutParity({0x01, 0xE0, 0x01, 0xE0, 0x01, 0xF1, 0x01, 0xF1}),
    WithoutParity({0xE0, 0x01, 0xE0, 0x01, 0xF1, 0x01, 0xF1, 0x01}),
    WithoutParity({0x1F, 0xFE, 0x1F, 0xFE, 0x0E, 0xFE, 0x0E, 0xFE}),
    WithoutParity({0xFE, 0x1F, 0xFE, 0x1F, 0xFE, 0x0E, 0xFE, 0x0E}),
    WithoutParity({0x01, 0x1F, 0x01, 0x1F, 0x01, 0x0E, 0x01, 0x0E}),
    WithoutParity({0x1F, 0x01, 0x1F, 0x01, 0x0E, 0x01, 0x0E, 0x01}),
    WithoutParity({0xE0, 0xFE, 0xE0, 0xFE, 0xF1, 0xFE, 0xF1, 0xFE}),
    WithoutParity({0xFE, 0xE0, 0xFE, 0xE0, 0xFE, 0xF1, 0xFE, 0xF1}),
};

template <std::size_t N>
bool Listed(const std::array<KeyHalf, N>& keys, const KeyHalf& half) {
  return std::find(keys.begin(), keys.end(), half) != keys.end();
}

std::string HexText(const uint8_t* bytes, std::size_t length) {
  std::string text;
  text.reserve(length * 2);
  for (std::size_t i = 0; i < length; ++i) text += ByteToHex(bytes[i]);
  return text;
}

std::vector<uint8_t> Bytes(std::string_view hex) {
  const std::string bytes = HexPairsToBytes(hex);
  return {bytes.begin(), bytes.end()};
}

}  // namespace

// Zeros go in front. One digit more than kBlockDigits already selects the double length, and the
// first half is then mostly zeros.
std::string NormaliseKey(std::string_view key) {
  return PadLeftWithZeros(key, key.size() > kBlockDigits ? kTripleKeyDigits : kBlockDigits);
}

std::string NormaliseInitVector(std::string_view iv) { return PadLeftWithZeros(iv, kBlockDigits); }

// Unlike key and IV, data is filled on the right. The division rounds up: kBlockDigits + 1 digits
// become 2 * kBlockDigits, while an exact multiple is unchanged. Empty data would round to no
// blocks at all, hence kZeroBlock.
std::string NormaliseData(std::string_view data) {
  if (data.empty()) return kZeroBlock;
  std::string padded(data);
  padded.resize((data.size() + kBlockDigits - 1) / kBlockDigits * kBlockDigits, '0');
  return padded;
}

const char* StrengthLabel(KeyStrength strength) {
  switch (strength) {
    case KeyStrength::kWeak:
      return "WEAK";
    case KeyStrength::kSemiWeak:
      return "SEMI WEAK";
    case KeyStrength::kGood:
      break;
  }
  return "GOOD";
}

// Looks at kBlockSize bytes at most; a shorter half is completed with zero bytes on the right.
KeyStrength StrengthOf(std::string_view halfBytes) {
  KeyHalf half{};
  std::copy_n(halfBytes.begin(), std::min(halfBytes.size(), kBlockSize), half.begin());
  half = WithoutParity(half);
  if (Listed(kWeakKeys, half)) return KeyStrength::kWeak;
  if (Listed(kSemiWeakKeys, half)) return KeyStrength::kSemiWeak;
  return KeyStrength::kGood;
}

StrengthLabels KeyStrengthLabels(std::string_view normalisedKey) {
  const std::string bytes = HexPairsToBytes(normalisedKey);
  const std::string_view key(bytes);
  StrengthLabels labels{StrengthLabel(StrengthOf(key.substr(0, kBlockSize))), kNoStrength};
  if (normalisedKey.size() == kTripleKeyDigits) labels.right = StrengthLabel(StrengthOf(key.substr(kBlockSize)));
  return labels;
}

// The decrypt flag follows desfire, not options.decrypt, which only chooses the library call in
// Run.
uint8_t ServiceFlags(const Options& options, std::string_view normalisedKey) {
  uint8_t flags = options.cbc ? kDesIvFromOutput : kDesCodebook;
  if (options.desfire) flags |= kDesDecrypt;
  if (normalisedKey.size() == kTripleKeyDigits) flags |= kDesTriple;
  return flags;
}

std::string Run(const Options& options, std::string_view key, std::string_view data, std::string_view iv) {
  const std::string normalisedKey = NormaliseKey(key);
  assert(normalisedKey.size() <= kTripleKeyDigits);
  const uint8_t flags = ServiceFlags(options, normalisedKey);
  const auto keyBytes = Bytes(normalisedKey);
  const auto input = Bytes(NormaliseData(data));
  // The output buffer carries the IV in its first block.
  std::vector<uint8_t> output(input.size(), 0);
  const auto ivBytes = Bytes(NormaliseInitVector(iv));
  // Has to precede the library call, since the CBC flag makes it take the IV from this buffer. The
  // nested minimum keeps a long IV within the first block.
  std::copy_n(ivBytes.begin(), std::min(ivBytes.size(), std::min(output.size(), kBlockSize)), output.begin());
  const auto length = static_cast<int32_t>(input.size());
  if (options.decrypt) {
    ReaderDesDecrypt(flags, keyBytes.data(), input.data(), length, output.data());
  } else {
    ReaderDesEncrypt(flags, keyBytes.data(), input.data(), length, output.data());
  }
  return HexText(output.data(), output.size());
}

}  // namespace destool
