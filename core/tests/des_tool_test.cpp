/*
 * Checks the DES tool from single fields up to whole runs: padding, weak-key labels, the mapping
 * of options to flag bits, and cipher texts known beforehand. Keys, data and results are hex text,
 * so 16 digits make one 8-byte block. The Options initialisers are positional: CBC first, DESFire
 * mode second, decrypt third. The run tests call destool::Run with short as well as full fields,
 * so they exercise padding, flags and ciphering together.
 */
#include "core/tools/des_tool.h"

#include <gtest/gtest.h>

#include <string>

#include "core/hex/hex_convert.h"

namespace {

using destool::Options;

// Keys and IVs are padded in front, data behind: "1234" ends up as the last digits of a key, while
// "1" becomes the first digit of a data block. An empty field still yields a whole block, and 16
// digits are left as they are.
TEST(DesToolNormalisation, PadsKeyIvAndData) {
  EXPECT_EQ(destool::NormaliseKey(""), "0000000000000000");
  EXPECT_EQ(destool::NormaliseKey("1234"), "0000000000001234");
  EXPECT_EQ(destool::NormaliseKey("0123456789ABCDEF"), "0123456789ABCDEF");
  // Longer than one key: padded to two, twelve zeros in front of 20 digits.
  EXPECT_EQ(destool::NormaliseKey("0123456789ABCDEF0123"), "0000000000000123456789ABCDEF0123");
  EXPECT_EQ(destool::NormaliseInitVector("12"), "0000000000000012");
  EXPECT_EQ(destool::NormaliseInitVector("1234567890ABCDEF"), "1234567890ABCDEF");
  EXPECT_EQ(destool::NormaliseData(""), "0000000000000000");
  EXPECT_EQ(destool::NormaliseData("1"), "1000000000000000");
  // 18 digits grow to 32 with trailing zeros.
  EXPECT_EQ(destool::NormaliseData("0123456789ABCDEF01"), "0123456789ABCDEF0100000000000000");
  EXPECT_EQ(destool::NormaliseData("0123456789ABCDEF"), "0123456789ABCDEF");
}

struct StrengthCase {
  const char* key;  // normalised
  const char* left;
  // A 16-digit key has no second half and is labelled "N/A" here; with 32 digits the two halves
  // are judged separately.
  const char* right;
};

class KeyStrengthTest : public ::testing::TestWithParam<StrengthCase> {};

TEST_P(KeyStrengthTest, LabelsBothHalves) {
  const destool::StrengthLabels labels = destool::KeyStrengthLabels(GetParam().key);
  // The key goes into the failure text because this suite gives its rows no names.
  EXPECT_EQ(labels.left, GetParam().left) << GetParam().key;
  EXPECT_EQ(labels.right, GetParam().right) << GetParam().key;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyStrengthTest,
    ::testing::Values(
        // The all-zero key of a fresh window.
        StrengthCase{"0000000000000000", "WEAK", "N/A"},
        // The weak key of eight 01h bytes and its parity-flipped twin.
        StrengthCase{"0101010101010101", "WEAK", "N/A"}, StrengthCase{"FEFEFEFEFEFEFEFE", "WEAK", "N/A"},
        StrengthCase{"1F1F1F1F0E0E0E0E", "WEAK", "N/A"}, StrengthCase{"E1E0E1E0F1F0F1F0", "WEAK", "N/A"},
        StrengthCase{"01FE01FE01FE01FE", "SEMI WEAK", "N/A"}, StrengthCase{"FE01FE01FE01FE01", "SEMI WEAK", "N/A"},
        StrengthCase{"E0FEE0FEF1FEF1FE", "SEMI WEAK", "N/A"}, StrengthCase{"1F011F010E010E01", "SEMI WEAK", "N/A"},
        StrengthCase{"0123456789ABCDEF", "GOOD", "N/A"},
        // A semi-weak right half behind a good left half.
        StrengthCase{"0123456789ABCDEF01FE01FE01FE01FE", "GOOD", "SEMI WEAK"},
        StrengthCase{"00000000000000000123456789ABCDEF", "WEAK", "GOOD"},
        StrengthCase{"0123456789ABCDEFFEDCBA9876543210", "GOOD", "GOOD"}));

struct FlagCase {
  Options options;
  const char* key;
  // A sum of bits: 1 for codebook or 8 for CBC, 2 for DESFire mode, 4 for a 32-digit key. Decrypt
  // alone adds nothing: {true, false, true} with a double key gives 8 + 4 = 12, without the 2.
  uint8_t flags;
};

class ServiceFlagsTest : public ::testing::TestWithParam<FlagCase> {};

TEST_P(ServiceFlagsTest, MapsTheOptions) {
  EXPECT_EQ(destool::ServiceFlags(GetParam().options, GetParam().key), GetParam().flags);
}

INSTANTIATE_TEST_SUITE_P(Options, ServiceFlagsTest,
                         ::testing::Values(FlagCase{{true, false, false}, "0000000000000000", 8},
                                           FlagCase{{false, false, false}, "0000000000000000", 1},
                                           FlagCase{{true, true, false}, "0000000000000000", 10},
                                           FlagCase{{false, true, true}, "0000000000000000", 3},
                                           FlagCase{{true, false, true}, "00000000000000000000000000000000", 12},
                                           FlagCase{{false, true, false}, "00000000000000000000000000000000", 7}));

// Published vectors: the "Now is the time for all " example of FIPS PUB 81
// (single DES, ECB and CBC with IV 1234567890ABCDEF). The two-key triple DES
// results under K1 = 0123456789ABCDEF, K2 = FEDCBA9876543210 were computed
// with OpenSSL (openssl enc -des-ede-ecb / -des-ede-cbc -nopad).
struct VectorCase {
  const char* name;
  const char* key;
  bool cbc;
  const char* cipher;
};

// 24 bytes are exactly three blocks, so no padding is added and the deciphered text can be
// compared with this one digit for digit.
constexpr const char* kPlain = "4E0E396BABBD1F377EAE2074696D6520666F7220616C6C20";
constexpr const char* kIv = "1234567890ABCDEF";

class DesVectorTest : public ::testing::TestWithParam<VectorCase> {};

TEST_P(DesVectorTest, EncryptsAndDecryptsBack) {
  const VectorCase& c = GetParam();
  const Options encrypt{c.cbc, false, false};
  const Options decrypt{c.cbc, false, true};
  EXPECT_EQ(destool::Run(encrypt, c.key, kPlain, kIv), c.cipher);
  // Starts from the expected cipher text, not from the result of the first run, so two errors that
  // cancel each other out cannot pass.
  EXPECT_EQ(destool::Run(decrypt, c.key, c.cipher, kIv), kPlain);
}

INSTANTIATE_TEST_SUITE_P(
    Published, DesVectorTest,
    ::testing::Values(
        VectorCase{"DesEcb", "0123456789ABCDEF", false, "3FC49CC5DDA49F116A271787AB8883F9893D51EC4B563B53"},
        VectorCase{"DesCbc", "0123456789ABCDEF", true, "E5C7CDDE872BF27C43E934008C389C0F683788499A7C05F6"},
        VectorCase{"TripleDesEcb", "0123456789ABCDEFFEDCBA9876543210", false,
                   "D80A0D8B2BAE5E4E6A0094171ABCFC2775D2235A706E232C"},
        VectorCase{"TripleDesCbc", "0123456789ABCDEFFEDCBA9876543210", true,
                   "F85D4AB92066789E1D0430671F28AE7AB9627D35385D2E24"}),
    [](const auto& info) { return std::string(info.param.name); });

// Codebook mode enciphers each block on its own, so changing the IV must not change the result.
TEST(DesToolRun, CodebookIgnoresTheIv) {
  const Options ecb{false, false, false};
  EXPECT_EQ(destool::Run(ecb, "0123456789ABCDEF", kPlain, "0000000000000000"),
            destool::Run(ecb, "0123456789ABCDEF", kPlain, kIv));
}

// The 20 digits grow to 32, which is two blocks. The result has the length of the padded data, not
// of the data as given, and matches a run on data padded by hand.
TEST(DesToolRun, PadsDataAndGivesAsManyBytes) {
  const Options cbc;
  const std::string result = destool::Run(cbc, "0123456789ABCDEF", "4E0E396BABBD1F377EAE", "");
  EXPECT_EQ(result.size(), 32u);
  EXPECT_EQ(result, destool::Run(cbc, "0123456789ABCDEF", "4E0E396BABBD1F377EAE000000000000", ""));
}

// DESFire mode sets the service's decrypt bit: "Encryption" then deciphers,
// which is what the service gives for that flag.
TEST(DesToolRun, DesfireModeUsesTheDecryptBit) {
  const Options desfireEncrypt{false, true, false};
  const Options plainDecrypt{false, false, true};
  EXPECT_EQ(destool::Run(desfireEncrypt, "0123456789ABCDEF", "3FC49CC5DDA49F11", ""),
            destool::Run(plainDecrypt, "0123456789ABCDEF", "3FC49CC5DDA49F11", ""));
  // Pins the outcome to a known text, since the comparison above would also hold if both runs were
  // wrong alike. The input is the first block of the DesEcb row and the result the first block of
  // kPlain.
  EXPECT_EQ(destool::Run(desfireEncrypt, "0123456789ABCDEF", "3FC49CC5DDA49F11", ""), "4E6F772069732074");
}

}  // namespace
