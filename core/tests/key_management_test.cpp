// Key table commands: the login's challenge-response against the DES
// reference vector, the key update data and the refusal of keys of the
// wrong length.
#include <gtest/gtest.h>

#include <string>

#include "core/cards/card_bytes.h"
#include "core/cards/key_management.h"

namespace {

using namespace cards::keytable;

// The classic DES example: key 133457799BBCDFF1 enciphers 0123456789ABCDEF
// to 85E813540F0AB405.
const std::string kKey = "133457799BBCDFF1";
const Challenge kPlain = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
const Challenge kCipher = {0x85, 0xE8, 0x13, 0x54, 0x0F, 0x0A, 0xB4, 0x05};
// Differs from the other two values, so its place in the login answer can be recognised.
const Challenge kHost = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};

// The request is 01, the key type and the key number in hex. The answer is 02, the host's
// challenge in clear, then the reader's challenge enciphered under the key: kPlain appears as
// kCipher. In binary that makes 1 + 8 + 8 = 17 bytes.
TEST(KeyTableLoginTest, RequestsInBothProtocols) {
  EXPECT_EQ(LoginRequest(KeyType::kDesfire, "07", true), "010207");
  EXPECT_EQ(LoginRequest(KeyType::kMifare, "1F", false), std::string("\x01\x03\x1F", 3));
  EXPECT_EQ(LoginAnswer(kKey, kHost, kPlain, true), "02A0A1A2A3A4A5A6A785E813540F0AB405");
  EXPECT_EQ(LoginAnswer(kKey, kHost, kPlain, false).size(), 17u);
}

// The reader proves that it has the key by returning the host's challenge enciphered. Here kPlain
// is that challenge and kCipher the right reply; one flipped bit or a missing byte makes the proof
// fail.
TEST(KeyTableLoginTest, ReaderProvesWithTheHostChallenge) {
  EXPECT_TRUE(ReaderProved(kKey, kCipher, kPlain));
  Challenge wrong = kCipher;
  wrong[7] ^= 1;
  EXPECT_FALSE(ReaderProved(kKey, wrong, kPlain));
  EXPECT_FALSE(ReaderProved(kKey, std::span<const uint8_t>(kCipher.data(), 7), kPlain));
  // A longer reply: only its first 8 bytes count.
  std::vector<uint8_t> longer(kCipher.begin(), kCipher.end());
  longer.push_back(0x99);
  EXPECT_TRUE(ReaderProved(kKey, longer, kPlain));
}

// Triple DES enciphers, deciphers and enciphers again; with equal halves the first two steps
// cancel out. The single DES vector can therefore check the 32-digit path too. The longer key adds
// 4 to the flags, 1 + 4 = 5.
TEST(KeyTableLoginTest, TripleDesWithEqualHalvesIsSingleDes) {
  EXPECT_EQ(CodebookFlags(kKey), 1);
  EXPECT_EQ(CodebookFlags(kKey + kKey), 5);
  EXPECT_TRUE(ReaderProved(kKey + kKey, kCipher, kPlain));
}

// The results are optional and must be checked before use. Two good 8-byte challenges are equal
// with odds of one in 2^64, so a match points to a source that repeats itself.
TEST(KeyTableLoginTest, RandomChallengesDiffer) {
  const auto first = RandomChallenge();
  const auto second = RandomChallenge();
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
}

struct KeyTextCase {
  const char* name;
  std::string text;
  bool valid;
};

class KeyTextTest : public testing::TestWithParam<KeyTextCase> {};

// Unlike destool::NormaliseKey, which pads a 20-digit key to 32, this check refuses it. The notHex
// row has the right length and fails on its last character.
TEST_P(KeyTextTest, OnlySingleOrDoubleLengthHex) { EXPECT_EQ(ValidDesKeyText(GetParam().text), GetParam().valid); }

INSTANTIATE_TEST_SUITE_P(Texts, KeyTextTest,
                         testing::Values(KeyTextCase{"single", std::string(16, 'A'), true},
                                         KeyTextCase{"double", std::string(32, '0'), true},
                                         KeyTextCase{"twenty", std::string(20, '0'), false},
                                         KeyTextCase{"empty", "", false},
                                         KeyTextCase{"notHex", std::string(15, '0') + "G", false}),
                         [](const testing::TestParamInfo<KeyTextCase>& info) { return std::string(info.param.name); });

const std::string kZeroKey(32, '0');

// Type 02, operation 50 and ten bytes of user data. A key is passed in, but a deletion of this
// kind sends nothing made from it.
TEST(KeyTableUpdateTest, DeleteDesfireSendsTypeOperationAndUserDataOnly) {
  const auto data = KeyUpdateData({KeyType::kDesfire, true, false, kKey, kZeroKey, "00112233445566778899"}, true);
  EXPECT_EQ(data, "025000112233445566778899");
}

TEST(KeyTableUpdateTest, DeleteMyDsTypeBAddsTheCheckValue) {
  // 8 zero bytes under the zero key: 8CA64DE9C1B123A7.
  const auto data = KeyUpdateData({KeyType::kMyDS, true, true, kKey, kZeroKey, "010203040506"}, true);
  // Type 01, operation 52, six bytes of user data, then the first two bytes of the cipher text
  // named above.
  EXPECT_EQ(data, "0152010203040506" "8CA6");
}

// The two halves of the new key are equal on purpose, so that the cipher text shows the mode:
// codebook repeats the block, chaining does not.
TEST(KeyTableUpdateTest, AddEnciphersTheNewKeyUnderTheLoginKey) {
  const std::string newKey = "0123456789ABCDEF0123456789ABCDEF";
  const auto myDs = KeyUpdateData({KeyType::kMyDS, false, false, kKey, newKey, "000000000000"}, true);
  ASSERT_TRUE(myDs);
  // Codebook mode: both halves encipher alike.
  EXPECT_EQ(myDs->substr(myDs->size() - 32), "85E813540F0AB40585E813540F0AB405");
  EXPECT_EQ(myDs->substr(0, 4), "01A1");
  const auto desfire = KeyUpdateData({KeyType::kDesfire, false, false, kKey, newKey, "00000000000000000000"}, true);
  ASSERT_TRUE(desfire);
  // Chained from a zero IV: the second half differs from the first.
  EXPECT_EQ(desfire->substr(24, 16), "85E813540F0AB405");
  // The key starts at digit 24, after 2 + 10 bytes at two digits each, so its second half starts
  // at digit 40.
  EXPECT_NE(desfire->substr(40, 16), "85E813540F0AB405");
  const auto binary = KeyUpdateData({KeyType::kDesfire, false, false, kKey, newKey, "00000000000000000000"}, false);
  ASSERT_TRUE(binary);
  EXPECT_EQ(binary->size(), 2u + 10u + 16u);
}

// Twelve digits are six bytes, too few for DES blocks. Filled up to 16 bytes, the message is as
// long as one with a double-length DES key.
TEST(KeyTableUpdateTest, MifareKeysArePaddedTo16Bytes) {
  const auto data = KeyUpdateData({KeyType::kMifare, false, false, kKey, "A0A1A2A3A4A5", "00000000000000000000"}, false);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->size(), 2u + 10u + 16u);
}

struct RefusedCase {
  const char* name;
  KeyType type;
  std::string login;
  std::string key;
};

class KeyTableRefusalTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(KeyTableRefusalTest, WrongLengthsAreRefused) {
  const RefusedCase& c = GetParam();
  EXPECT_FALSE(KeyUpdateData({c.type, false, false, c.login, c.key, "000000000000"}, true));
}

// The first row fails on the login key, the others on the new key. A Mifare key has 12 digits, so
// 13 are too many, and 16 digits, valid for DES, are refused under this type.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTableRefusalTest,
    testing::Values(RefusedCase{"shortLoginKey", KeyType::kMyDS, "0011", kZeroKey},
                    RefusedCase{"twentyDigitKey", KeyType::kDesfire, kKey, std::string(20, '0')},
                    RefusedCase{"longMifareKey", KeyType::kMifare, kKey, std::string(13, '0')},
                    RefusedCase{"desKeyAsMifare", KeyType::kMifare, kKey, std::string(16, '0')}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// Key types go out as 01 for kMyDS, 02 for kDesfire and 03 for kMifare. ChangeTypeData puts the
// old type first, then the key number and the new type: 01 05 03. Key numbers are hex, so "0A" is
// the byte 0x0A in binary.
TEST(KeyTableCommandsTest, SmallCommands) {
  EXPECT_EQ(ChangeTypeData(KeyType::kMyDS, "05", KeyType::kMifare, true), "010503");
  EXPECT_EQ(ReadAccessData(KeyType::kDesfire, "0A", true), "020A");
  EXPECT_EQ(WriteAccessData(KeyType::kDesfire, "0A", "1234", true), "020A1234");
  EXPECT_EQ(WriteAccessData(KeyType::kDesfire, "0A", "1234", false), std::string("\x02\x0A\x12\x34", 4));
  EXPECT_EQ(StatusData(KeyType::kMifare, true), "03");
  EXPECT_EQ(LogoutData(true), "00");
}

}  // namespace
