// Authenticate (command 1) against a small card whose cryptograms are
// computed with the DES service, without and with a SAM.
#include <gtest/gtest.h>

#include "desfire_test_bench.h"

using readerlib::ByteString;
using readerlib::EngineState;
using readerlib::SamMode;
using readerlib::Session;

namespace {

struct KeyCase {
  const char* name;
  const char* key;
  // True where both 8-byte halves of the key are equal, because two-key triple DES then reduces to
  // single DES.
  bool singleDes;
};

class DesfireAuthentication : public ::testing::TestWithParam<KeyCase> {
 protected:
  // The lambda holds its own copy of the shared pointer, so the card lives as long as the callback
  // does, even after the fixture's pointer is destroyed.
  DesfireAuthentication() : card(std::make_shared<TinyCard>(Hex(GetParam().key))) {
    bench.card = [card = card](const ByteString& frame) { return (*card)(frame); };
  }

  // The local form of the command is 17 bytes: the key number, then the 16 key bytes.
  ByteString Login(const ByteString& key, uint8_t keyNumber = 0x01) { return bench.Run(1, Join({{keyNumber}, key})); }

  DesfireBench bench{kBinary};
  std::shared_ptr<TinyCard> card;
};

INSTANTIATE_TEST_SUITE_P(Keys, DesfireAuthentication,
                         ::testing::Values(KeyCase{"SingleDes", "0011223344556677 0011223344556677", true},
                                           KeyCase{"TripleDes", "0011223344556677 8899AABBCCDDEEFF", false},
                                           KeyCase{"ZeroKey", "00000000000000000000000000000000", true}),
                         [](const auto& info) { return info.param.name; });

TEST_P(DesfireAuthentication, CorrectKeyOpensASessionTheCardAgreesWith) {
  EXPECT_EQ(Login(Hex(GetParam().key)), bench.Reply({0x00}));
  ASSERT_EQ(bench.cardFrames.size(), 2u);
  // The leading byte counts what follows 0F: 02 0A 01 is three bytes. The last one is the key
  // number that Login passes by default.
  EXPECT_EQ(bench.cardFrames[0], Hex("03 0F 02 0A 01"));
  // 12h is 18: the block byte, AF and a 16-byte cryptogram. With the count and 0F in front, the
  // frame is 20 bytes long.
  EXPECT_EQ(Slice(bench.cardFrames[1], 0, 4), Hex("12 0F 03 AF"));
  EXPECT_EQ(bench.cardFrames[1].size(), 20u);

  const Session& session = EngineState().Current().card;
  EXPECT_TRUE(session.authenticated);
  EXPECT_EQ(session.singleDes, GetParam().singleDes);
  EXPECT_EQ(session.keyNumber, 1);
  // The session key starts with the first four bytes of the host's random number, followed by the
  // first four of the card's.
  EXPECT_EQ(ByteString(session.key.begin(), session.key.begin() + 4), Slice(card->receivedRndA, 0, 4));
  EXPECT_EQ(ByteString(session.key.begin() + 4, session.key.begin() + 8), Slice(card->rndB, 0, 4));

  // The session key is the card's: a MACed read with the card's MAC checks out.
  const ByteString data = Hex("CAFE");
  card->commands[0xBD] = [&](const ByteString&) {
    return TinyCard::Reply{0x00, Join({data, CardMac(card->sessionKey, data)})};
  };
  // Stores file 1 with mode 01 (MACed) in the engine; the read below names no file and relies on
  // these settings.
  bench.Run(32, Hex("01 01 0000"));
  // Reads two bytes from offset 0. The card also sends a MAC, which is checked and left out of the
  // output.
  EXPECT_EQ(bench.Run(21, Hex("000000 020000")), bench.Reply(Hex("00 CAFE")));
}

TEST_P(DesfireAuthentication, RandomNumberDiffersBetweenAuthentications) {
  Login(Hex(GetParam().key));
  // Copied before the second login, which overwrites the number the card remembers.
  const ByteString first = card->receivedRndA;
  Login(Hex(GetParam().key));
  EXPECT_NE(card->receivedRndA, first);
}

TEST_P(DesfireAuthentication, WrongKeyIsRefusedByTheCard) {
  ByteString wrong = Hex(GetParam().key);
  // Bit 4 is flipped rather than bit 0, which is the parity bit of a DES key byte: DES ignores it,
  // so the key would still be right.
  wrong[15] ^= 0x10;
  EXPECT_EQ(Login(wrong), bench.Encoded('D', {0xAE}));
  EXPECT_FALSE(EngineState().Current().card.authenticated);
}

TEST_P(DesfireAuthentication, CardWithTheWrongRandomNumberGivesXAndNoSession) {
  // A session is opened first, so that the check at the end shows the failed second attempt
  // closing it.
  EXPECT_EQ(Login(Hex(GetParam().key)), bench.Reply({0x00}));
  card->answerWrongRndA = true;
  EXPECT_EQ(Login(Hex(GetParam().key)), bench.Marker('X'));
  EXPECT_FALSE(EngineState().Current().card.authenticated);
}

TEST(DesfireAuthenticationReplies, ChallengeThatIsNotAfWithEightBytesIsPassedOnMarked) {
  // In turn: a status without data, nine bytes instead of eight, four bytes instead of eight, and
  // the right length with status 00 instead of AF.
  for (const char* reply : {"40", "AF 0102030405060708 09", "AF 01020304", "00 0102030405060708"}) {
    DesfireBench bench(kAscii);
    const ByteString answer = Hex(reply);
    bench.card = [&](const ByteString& frame) -> std::optional<Answer> {
      return CardAnswer(frame, answer[0], Slice(answer, 1, answer.size() - 1));
    };
    // Status and data both follow the D marker, and the single frame below shows that no second
    // step was sent.
    EXPECT_EQ(bench.Run(1, ByteString(17, 0x00)), bench.Encoded('D', answer)) << reply;
    EXPECT_EQ(bench.cardFrames.size(), 1u);
  }
}

TEST(DesfireSessions, SelectApplicationEndsTheCardAndHostSessions) {
  DesfireBench bench(kBinary);
  bench.card = [](const ByteString& frame) -> std::optional<Answer> { return CardAnswer(frame, 0x00); };
  // Both flags are set by hand, so the test needs no real authentication and can see them being
  // cleared.
  EngineState().Current().card.authenticated = true;
  EngineState().Current().host.authenticated = true;
  EXPECT_EQ(bench.Run(9, Hex("010203")), bench.Reply({0x00}));
  EXPECT_EQ(bench.cardFrames[0], Hex("05 0F 02 5A 010203"));
  EXPECT_FALSE(EngineState().Current().card.authenticated);
  EXPECT_FALSE(EngineState().Current().host.authenticated);
}

// The SAM holds the card key and does the host side of the authentication.
class DesfireSamAuthentication : public ::testing::TestWithParam<SamMode> {
 protected:
  DesfireSamAuthentication() {
    EngineState().Current().samMode = GetParam();
    bench.card = [card = card](const ByteString& frame) { return (*card)(frame); };
    bench.sam = [sam = sam](const ByteString& frame) { return (*sam)(frame); };
    // One instruction serves both steps of the authentication; AuthenticatePicc tells them apart
    // by the APDU header.
    sam->instructions[0x0A] = [this](const ByteString& apdu) { return AuthenticatePicc(apdu); };
    // The key is read when the instruction arrives, by which time the card has derived it.
    sam->instructions[0xD5] = [this](const ByteString&) { return FakeSam::Response{card->sessionKey}; };
  }

  // Plays the SAM's part with the card's own key. The first step turns the card's challenge into
  // the two-block answer, and the second checks the card's proof that it knows the key.
  FakeSam::Response AuthenticatePicc(const ByteString& apdu) {
    const ByteString data = ApduData(apdu);
    // P1 alone is not enough, since a plain first step also has 00 there. Its data length is 0Ah,
    // though, while the second step carries just the 8-byte cryptogram.
    if (apdu[2] == 0x00 && apdu[4] == 0x08) {  // second step: ek(RndA')
      const bool confirmed = DecryptEcb(card->key, data) == RotatedLeft(rndA);
      return {{}, static_cast<uint16_t>(confirmed ? 0x9000 : 0x6A80)};
    }
    // The first two data bytes are the key reference (21 05 in these tests); the encrypted RndB
    // follows.
    const ByteString rndB = DecryptEcb(card->key, Slice(data, 2, 8));
    // The host side uses DES decryption for both blocks, chained by XOR with the previous result.
    // The card undoes it by encrypting: e1 gives RndA, and the second block XORed with e1 gives
    // the rotated RndB.
    const ByteString e1 = DecryptEcb(card->key, rndA);
    return {Join({e1, DecryptEcb(card->key, Xor(RotatedLeft(rndB), e1))}), 0x90AF};
  }

  DesfireBench bench{kAscii};
  std::shared_ptr<TinyCard> card = std::make_shared<TinyCard>(Hex("00112233445566778899AABBCCDDEEFF"));
  std::shared_ptr<FakeSam> sam = std::make_shared<FakeSam>();
  // Fixed, so that a test can compare it with the number the card recovered.
  const ByteString rndA = Hex("A0A1A2A3A4A5A6A7");
};

INSTANTIATE_TEST_SUITE_P(Modes, DesfireSamAuthentication, ::testing::Values(SamMode::kFullCrypto, SamMode::kKeyStore),
                         [](const auto& info) { return info.param == SamMode::kFullCrypto ? "Mode1" : "Mode2"; });

TEST_P(DesfireSamAuthentication, SamComputesTheCryptogramsAndModeTwoKeepsTheSessionKey) {
  // Card key 3, no diversification, then the key reference 21 05, which goes into the APDU
  // unchanged.
  EXPECT_EQ(bench.Run(1, Hex("03 00 21 05")), bench.Reply({0x00}));
  EXPECT_EQ(card->receivedRndA, rndA);
  EXPECT_EQ(bench.cardFrames[0], Hex("03 0F 02 0A 03"));
  ASSERT_GE(sam->apdus.size(), 2u);
  EXPECT_EQ(Slice(sam->apdus[0], 0, 7), Hex("80 0A 00 00 0A 21 05"));
  // Five header bytes, ten data bytes (the key reference and the 8-byte challenge) and Le.
  EXPECT_EQ(sam->apdus[0].size(), 16u);
  EXPECT_EQ(sam->apdus[0].back(), 0x00);  // Le
  EXPECT_EQ(Slice(sam->apdus[1], 0, 5), Hex("80 0A 00 00 08"));

  const Session& session = EngineState().Current().card;
  EXPECT_TRUE(session.authenticated);
  // In key store mode a third APDU fetches the session key, which must end up in the engine's
  // session. In full crypto mode the exchange stops after two.
  if (GetParam() == SamMode::kKeyStore) {
    ASSERT_EQ(sam->apdus.size(), 3u);
    EXPECT_EQ(sam->apdus[2], Hex("80 D5 00 00 00"));
    EXPECT_EQ(ByteString(session.key.begin(), session.key.end()), card->sessionKey);
  } else {
    EXPECT_EQ(sam->apdus.size(), 2u);
  }
}

TEST_P(DesfireSamAuthentication, DiversifiedAuthenticationSendsTheUid) {
  bench.Run(1, Hex("00 01 21 05 04112233445566"));
  ASSERT_FALSE(sam->apdus.empty());
  // P1 is 01 for diversification, and the length 12h is 18: 2 bytes of key reference, 8 of
  // challenge and 8 of diversification input.
  EXPECT_EQ(Slice(sam->apdus[0], 0, 5), Hex("80 0A 01 00 12"));
  // Offset 15 skips the header (5), key reference (2) and challenge (8). The seven UID bytes are
  // padded to eight with a leading 88.
  EXPECT_EQ(Slice(sam->apdus[0], 15, 8), Hex("88 04112233445566"));
  // The flag 01 promises a UID, so the input is refused when none follows.
  EXPECT_EQ(bench.Run(1, Hex("00 01 21 05")), bench.Marker('?'));
}

TEST_P(DesfireSamAuthentication, SamStatusOtherThanExpectedGivesS) {
  sam->instructions[0x0A] = [](const ByteString&) { return FakeSam::Response{{}, 0x6A82}; };
  EXPECT_EQ(bench.Run(1, Hex("03 00 21 05")), bench.Encoded('S', Hex("6A82")));
  EXPECT_FALSE(EngineState().Current().card.authenticated);
}

TEST_P(DesfireSamAuthentication, LocalFormIsRefusedInSamModes) {
  // Seventeen bytes are the form that carries the key itself, which is accepted only while no SAM
  // mode is set.
  EXPECT_EQ(bench.Run(1, ByteString(17, 0x00)), bench.Marker('?'));
  EXPECT_EQ(bench.Traffic(), 0u);
}

}  // namespace
