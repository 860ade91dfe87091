// The logic of the encryption tool, shared by the desktop program's
// "Encryption Tool" window and `tagwright-cli des`: how the key, IV and data
// texts are normalised, how strong each half of the key is, which flags the
// options give the DES service, and the run itself.
//
// Every text is hexadecimal, upper case, two digits per byte, the leftmost
// byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace destool {

inline constexpr std::size_t kBlockDigits = 16;       // one 8-byte block, a single DES key, the IV
inline constexpr std::size_t kTripleKeyDigits = 32;   // two-key triple DES
inline constexpr const char* kZeroBlock = "0000000000000000";

// The key box's preset entry: the two-key triple DES key of the classic
// test vectors.
inline constexpr const char* kPresetKey = "0123456789ABCDEFFEDCBA9876543210";

// Key normalisation: a text longer than 16 digits is padded on the left with
// zeros to 32, any other to 16. Longer texts stay as they are.
std::string NormaliseKey(std::string_view key);
// An IV shorter than 16 digits is padded on the left with zeros.
std::string NormaliseInitVector(std::string_view iv);
// Empty data become one zero block; otherwise zeros are appended on the
// right up to the next multiple of 16 digits.
std::string NormaliseData(std::string_view data);

enum class KeyStrength { kWeak, kSemiWeak, kGood };

// "WEAK", "SEMI WEAK", "GOOD"; and the label of a missing right half.
const char* StrengthLabel(KeyStrength strength);
inline constexpr const char* kNoStrength = "N/A";

// Strength of one 8-byte key half, parity bits ignored: one of the four weak
// DES keys, one of the twelve semi-weak ones, or neither.
KeyStrength StrengthOf(std::string_view halfBytes);

struct StrengthLabels {
  std::string left;
  std::string right;  // kNoStrength unless the key has 32 digits
};
// The labels of a normalised key: L for its first 8 bytes, R for bytes 9 to
// 16 of a 32-digit key.
StrengthLabels KeyStrengthLabels(std::string_view normalisedKey);

struct Options {
  bool cbc = true;       // chained with the IV; else codebook
  bool desfire = false;  // DESFire variant instead of ISO mode
  bool decrypt = false;  // "Decryption" instead of "Encryption"
};

// The DES service flags: codebook, or chained with the IV taken from the
// output buffer; plus the DESFire bit; plus triple DES for a 32-digit key.
uint8_t ServiceFlags(const Options& options, std::string_view normalisedKey);

// Runs the DES service over the data, after normalising the three texts,
// and returns the output buffer as text: exactly as many bytes as the
// (normalised) data. The key must have at most 32 digits.
std::string Run(const Options& options, std::string_view key, std::string_view data, std::string_view iv);

}  // namespace destool
