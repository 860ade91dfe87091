// Protected card data: CRC, MAC and enciphering by communication setting and
// access rights, checked against cryptograms computed here with the DES
// service as a card would.
#include <gtest/gtest.h>

#include "desfire/access_rights.h"
#include "readerlib/internal/crc16a.h"
#include "desfire_test_bench.h"

using readerlib::AppendCrc16A;
using readerlib::ByteString;
using readerlib::ChangeSettingsEnciphered;
using readerlib::Crc16A;
using readerlib::EngineState;
using readerlib::FileSettings;
using readerlib::Protection;
using readerlib::ReadProtection;
using readerlib::Session;
using readerlib::ValueProtection;
using readerlib::WriteProtection;

namespace {

// The CRC of no data is the start value 6363h itself, so an empty input is legal.
TEST(Crc16A, KnownValues) {
  EXPECT_EQ(Crc16A({}), 0x6363);
  EXPECT_EQ(Crc16A(Hex("0000")), 0x1EA0);
  EXPECT_EQ(Crc16A(Hex("1234")), 0xCF26);
  // The CRC goes out low byte first: CF26h for 12 34 is appended as 26 CF. Only the CRC is added
  // to the first argument, not the data, so a caller that wants both has to put the data there
  // first.
  ByteString appended;
  AppendCrc16A(appended, Hex("1234"));
  EXPECT_EQ(appended, Hex("26CF"));
}

// Reads look at the high nibbles of A1 and A2, writes at the high nibble of A1 and the low one of
// A2, value commands at the high nibble of A1 alone. Eh means free. Two free nibbles give plain,
// one gives plain only without authentication, and none leaves the choice to the communication
// setting, authenticated or not.
TEST(AccessRights, FreeNibblesAndAuthenticationDecideTheProtection) {
  struct Case {
    uint8_t a1, a2;
    bool authenticated;
    Protection read, write, value;
  };
  constexpr auto P = Protection::kPlain;
  constexpr auto E = Protection::kEnciphered;
  const Case cases[] = {
      {0xEE, 0xEE, true, P, P, P},   // everything free
      {0x00, 0x00, false, E, E, E},  // nothing free: the communication setting decides
      {0xE0, 0x00, false, P, P, P},  // one free nibble, not authenticated
      {0xE0, 0x00, true, E, E, P},   // one free nibble, authenticated; value rights free
      {0x0E, 0xE0, true, E, E, E},   // low nibble of A1 plays no part
      {0x00, 0xE0, true, E, E, E},   // reads: one free (A2 high)
      {0x00, 0x0E, false, E, P, E},  // writes: one free (A2 low), not authenticated
      {0xE0, 0xEE, true, P, P, P},
  };
  for (const Case& c : cases) {
    const FileSettings file{1, 3, c.a1, c.a2};
    EXPECT_EQ(ReadProtection(file, c.authenticated), c.read) << std::hex << int(c.a1) << int(c.a2);
    EXPECT_EQ(WriteProtection(file, c.authenticated), c.write) << std::hex << int(c.a1) << int(c.a2);
    EXPECT_EQ(ValueProtection(file), c.value) << std::hex << int(c.a1) << int(c.a2);
  }
  EXPECT_EQ(ReadProtection({1, 1, 0x00, 0x00}, false), Protection::kMac);
  EXPECT_EQ(ReadProtection({1, 0, 0x00, 0x00}, true), Protection::kPlain);
  EXPECT_EQ(ReadProtection({1, 2, 0x00, 0x00}, true), Protection::kPlain);
  // Only the low nibble of A1 counts here: a key number such as Dh means enciphered, Eh and Fh
  // mean not. The setting is 0 in all three calls, so it does not decide.
  EXPECT_TRUE(ChangeSettingsEnciphered({1, 0, 0x0D, 0xEE}));
  EXPECT_FALSE(ChangeSettingsEnciphered({1, 0, 0xEE, 0x00}));
  EXPECT_FALSE(ChangeSettingsEnciphered({1, 0, 0x0F, 0x00}));
}

// An authenticated channel with a DES or triple-DES session.
struct SessionCase {
  const char* name;
  bool singleDes;
};

// Runs commands through the engine under a session key the test already knows, written straight
// into the engine state so that no authentication exchange is needed. Command 32 stores file
// number, communication setting and access rights for the commands after it and sends nothing to
// the card, so cardFrames[0] belongs to the command that follows it.
class DesfireProtection : public ::testing::TestWithParam<SessionCase> {
 protected:
  void SetUp() override {
    Session& session = EngineState().Current().card;
    session = Session{true, GetParam().singleDes, {}, 0};
    std::copy(sessionKey16.begin(), sessionKey16.end(), session.key.begin());
    // In the single-DES case the engine's session still holds 16 key bytes while the card side
    // uses the first eight, so an engine that also used the second half would produce wrong
    // cryptograms.
    cardKey = GetParam().singleDes ? Slice(sessionKey16, 0, 8) : sessionKey16;
  }

  void CardReplies(uint8_t status, const ByteString& data) {
    bench.card = [status, data](const ByteString& frame) -> std::optional<Answer> {
      return CardAnswer(frame, status, data);
    };
  }

  // Data as an authenticated card sends them enciphered: data, CRC, zero
  // padding, CBC-encrypted.
  ByteString CardEnciphered(const ByteString& data) const {
    // The CRC is taken over data while this copy grows. 13 data bytes and 2 of CRC make 15, so one
    // zero fills the second block; 6 data bytes give exactly 8 and need no padding.
    ByteString plain = data;
    AppendCrc16A(plain, data);
    while (plain.size() % 8 != 0) plain.push_back(0);
    return EncryptCbc(cardKey, plain);
  }

  DesfireBench bench{kBinary};
  const ByteString sessionKey16 = Hex("0123456789ABCDEF FEDCBA9876543210");
  ByteString cardKey;
};

INSTANTIATE_TEST_SUITE_P(Sessions, DesfireProtection,
                         ::testing::Values(SessionCase{"TripleDes", false}, SessionCase{"SingleDes", true}),
                         [](const auto& info) { return info.param.name; });

TEST_P(DesfireProtection, MacedReadIsCheckedAndStripped) {
  const ByteString data = Hex("0102030405060708090A0B");
  bench.Run(32, Hex("04 01 0000"));
  CardReplies(0x00, Join({data, CardMac(cardKey, data)}));
  EXPECT_EQ(bench.Run(21, Hex("000000 0B0000")), bench.Reply(Join({{0x00}, data})));
  // The first byte counts what follows 0F: 02, BD, file number, offset and length are 1 + 1 + 1 +
  // 3 + 3 = 9. Offset and length go low byte first, so 0B0000 is 11. The 02 alternates with 03
  // from one card frame to the next.
  EXPECT_EQ(bench.cardFrames[0], Hex("09 0F 02 BD 04 000000 0B0000"));

  ByteString tampered = data;
  tampered[3] ^= 0x80;
  CardReplies(0x00, Join({tampered, CardMac(cardKey, data)}));
  EXPECT_EQ(bench.Run(21, Hex("000000 0B0000")), bench.Marker('C'));
  CardReplies(0x00, Hex("0102"));
  EXPECT_EQ(bench.Run(21, Hex("000000 0B0000")), bench.Marker('C'));
}

TEST_P(DesfireProtection, EncipheredReadIsDecipheredAndItsCrcChecked) {
  const ByteString data = Hex("A1A2A3A4A5A6A7A8A9AAABACAD");
  bench.Run(32, Hex("04 03 0000"));
  CardReplies(0x00, CardEnciphered(data));
  EXPECT_EQ(bench.Run(21, Hex("000000 0D0000")), bench.Reply(Join({{0x00}, data})));
  // A whole file (length 0): the data end where the CRC and the zero padding begin.
  EXPECT_EQ(bench.Run(21, Hex("000000 000000")), bench.Reply(Join({{0x00}, data})));

  ByteString broken = CardEnciphered(data);
  // One changed cryptogram bit garbles the first deciphered block and flips a bit in the second,
  // so the CRC no longer fits.
  broken[2] ^= 0x01;
  CardReplies(0x00, broken);
  EXPECT_EQ(bench.Run(21, Hex("000000 0D0000")), bench.Marker('C'));
  CardReplies(0x00, Slice(CardEnciphered(data), 0, 12));
  EXPECT_EQ(bench.Run(21, Hex("000000 0D0000")), bench.Marker('C'));
  // A length longer than the data the card sent.
  CardReplies(0x00, CardEnciphered(data));
  EXPECT_EQ(bench.Run(21, Hex("000000 1E0000")), bench.Marker('C'));
}

// The input is record size, first record and count, three bytes each. The size is not sent to the
// card; the engine needs it to find the CRC, here behind 3 x 2 = 6 bytes.
TEST_P(DesfireProtection, ReadRecordsExpectsRecordSizeTimesCount) {
  const ByteString records = Hex("111111 222222");
  bench.Run(32, Hex("06 03 0000"));
  CardReplies(0x00, CardEnciphered(records));
  EXPECT_EQ(bench.Run(22, Hex("030000 000000 020000")), bench.Reply(Join({{0x00}, records})));
  EXPECT_EQ(bench.cardFrames[0], Hex("09 0F 02 BB 06 000000 020000"));
}

TEST_P(DesfireProtection, CardErrorOnAProtectedReadIsPassedOnMarked) {
  bench.Run(32, Hex("04 01 0000"));
  // An error answer carries no MAC, so the status has to be looked at before the MAC check;
  // otherwise this would end as 'C' and hide the card's AE.
  CardReplies(0xAE, {});
  EXPECT_EQ(bench.Run(21, Hex("000000 040000")), bench.Encoded('D', {0xAE}));
}

TEST_P(DesfireProtection, MacedWriteCarriesTheCardsMac) {
  const ByteString data = Hex("0102030405060708090A");
  bench.Run(32, Hex("04 01 0000"));
  CardReplies(0x00, {});
  // The input holds only offset and data. The engine counts the data itself for the length 0A0000,
  // and the MAC covers the ten data bytes but not the header.
  EXPECT_EQ(bench.Run(23, Join({Hex("020000"), data})), bench.Reply({0x00}));
  EXPECT_EQ(bench.cardFrames[0], Join({Hex("17 0F 02 3D 04 020000 0A0000"), data, CardMac(cardKey, data)}));
}

TEST_P(DesfireProtection, EncipheredWriteIsDecipheredInSendMode) {
  ByteString data(20);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0x30 + i);
  bench.Run(32, Hex("04 03 0000"));
  CardReplies(0x00, {});
  EXPECT_EQ(bench.Run(23, Join({Hex("000000"), data})), bench.Reply({0x00}));
  const ByteString& frame = bench.cardFrames[0];
  // Four bytes up to the command code, seven of header, then 20 data bytes and 2 of CRC padded to
  // 24. The length field still says 14h = 20, the plain length.
  ASSERT_EQ(frame.size(), 4u + 7u + 24u);
  EXPECT_EQ(Slice(frame, 4, 7), Hex("04 000000 140000"));
  ByteString expected = data;
  AppendCrc16A(expected, data);
  expected.resize(24, 0);
  EXPECT_EQ(CardReceive(cardKey, Slice(frame, 11, 24)), expected);
}

TEST_P(DesfireProtection, ValueCommandsAreProtectedUnlessTheReadWriteRightIsFree) {
  const ByteString value = Hex("64000000");
  CardReplies(0x00, {});
  bench.Run(32, Hex("02 01 1EEE"));
  bench.Run(26, value);
  EXPECT_EQ(bench.cardFrames.back(), Join({Hex("0B 0F 02 0C 02"), value, CardMac(cardKey, value)}));

  bench.Run(32, Hex("02 03 1EEE"));
  bench.Run(27, value);
  const ByteString& enciphered = bench.cardFrames.back();
  EXPECT_EQ(Slice(enciphered, 0, 5), Hex("0B 0F 03 DC 02"));
  ByteString expected = value;
  AppendCrc16A(expected, value);
  expected.resize(8, 0);
  EXPECT_EQ(CardReceive(cardKey, Slice(enciphered, 5, 8)), expected);

  // The high nibble of E1 is free, which overrides setting 3 even in an authenticated session, so
  // the four value bytes travel bare.
  bench.Run(32, Hex("02 03 E111"));
  bench.Run(28, value);
  EXPECT_EQ(bench.cardFrames.back(), Join({Hex("07 0F 02 1C 02"), value}));
}

TEST_P(DesfireProtection, GetValueIsCheckedLikeReadData) {
  const ByteString value = Hex("10270000");
  bench.Run(32, Hex("03 03 0000"));
  // GetValue has no length in its input, so the engine itself has to know that a value is four
  // bytes long. With 2 of CRC and 2 zeros it fills one block.
  CardReplies(0x00, CardEnciphered(value));
  EXPECT_EQ(bench.Run(25, {}), bench.Reply(Join({{0x00}, value})));
  EXPECT_EQ(bench.cardFrames[0], Hex("03 0F 02 6C 03"));
  bench.Run(32, Hex("03 01 0000"));
  CardReplies(0x00, Join({value, Hex("00000000")}));
  EXPECT_EQ(bench.Run(25, {}), bench.Marker('C'));
}

TEST_P(DesfireProtection, ChangeKeySettingsSendsOneEncipheredBlock) {
  CardReplies(0x00, {});
  EXPECT_EQ(bench.Run(2, {0x0F}), bench.Reply({0x00}));
  const ByteString& frame = bench.cardFrames[0];
  ASSERT_EQ(frame.size(), 12u);
  EXPECT_EQ(Slice(frame, 0, 4), Hex("0A 0F 02 54"));
  ByteString expected{0x0F};
  AppendCrc16A(expected, expected);
  expected.resize(8, 0);
  EXPECT_EQ(CardReceive(cardKey, Slice(frame, 4, 8)), expected);
}

TEST_P(DesfireProtection, ChangeFileSettingsIsEncipheredWhileTheChangeRightIsAKey) {
  CardReplies(0x00, {});
  bench.Run(32, Hex("05 00 E0EE"));
  // The new rights are entered as 12 34 and reach the card as 34 12. The CRC covers these three
  // parameter bytes only; command code and file number go in clear outside the cryptogram.
  bench.Run(14, Hex("01 1234"));
  const ByteString& frame = bench.cardFrames.back();
  ASSERT_EQ(frame.size(), 13u);
  EXPECT_EQ(Slice(frame, 0, 5), Hex("0B 0F 02 5F 05"));
  ByteString expected = Hex("01 3412");
  AppendCrc16A(expected, Hex("01 3412"));
  expected.resize(8, 0);
  EXPECT_EQ(CardReceive(cardKey, Slice(frame, 5, 8)), expected);

  bench.Run(32, Hex("05 00 0EEE"));
  bench.Run(14, Hex("01 1234"));
  EXPECT_EQ(bench.cardFrames.back(), Hex("06 0F 03 5F 05 01 3412"));
}

TEST_P(DesfireProtection, ChangeKeyCryptogramByWhichKeyIsChanged) {
  const ByteString newKey = Hex("00112233445566778899AABBCCDDEEFF");
  const ByteString oldKey = Hex("F0E1D2C3B4A5968778695A4B3C2D1E0F");
  EngineState().Current().card.keyNumber = 1;
  struct Case {
    uint8_t keyNumber;
    uint8_t keySettings;
    bool xored;
  };
  // Key 0, the session's own key 1, and key 2 under a high settings nibble of Eh are sent as new
  // key and CRC: 16 + 2 = 18, padded to 24. Key 2 under high nibble 1 is sent as new XOR old, the
  // CRC of that, then the CRC of the new key: 16 + 2 + 2 = 20, also padded to 24.
  for (const Case& c : {Case{0, 0x0F, false}, Case{1, 0x0F, false}, Case{2, 0xEF, false}, Case{2, 0x1F, true}}) {
    CardReplies(0x00, {});
    EXPECT_EQ(bench.Run(4, Join({{c.keyNumber, c.keySettings}, newKey, oldKey})), bench.Reply({0x00}));
    const ByteString& frame = bench.cardFrames.back();
    ASSERT_EQ(frame.size(), 29u);
    EXPECT_EQ(frame[3], 0xC4);
    EXPECT_EQ(frame[4], c.keyNumber);
    ByteString expected;
    if (c.xored) {
      expected = Xor(newKey, oldKey);
      AppendCrc16A(expected, Xor(newKey, oldKey));
    } else {
      expected = newKey;
    }
    AppendCrc16A(expected, newKey);
    expected.resize(24, 0);
    EXPECT_EQ(CardReceive(cardKey, Slice(frame, 5, 24)), expected) << int(c.keyNumber) << " " << int(c.keySettings);
  }
}

}  // namespace
