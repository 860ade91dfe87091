// The simulated DESFire card in-process: its frames, its own checks of
// cryptograms, MACs and CRCs, access rights, transactions, continuation
// frames and status codes. The host side is computed by desfire_host.h.
#include "cards/desfire_card.h"

#include <gtest/gtest.h>

#include <functional>

#include "desfire_host.h"

namespace sim {
namespace {

using namespace host;

const Bytes kZeroKey(16, 0x00);
// The two halves differ, which makes this a real two-key triple DES key.
const Bytes kTripleKey = Hex("00112233445566778899AABBCCDDEEFF");
// The host's random number is fixed, so the expected answers can be computed from it.
const Bytes kRndA = Hex("0102030405060708");

constexpr uint8_t kOk = 0x00;
// Serves in both directions: as a status it says that more is to come, as a command it asks for or
// delivers the next frame.
constexpr uint8_t kMore = 0xAF;

class DesfireCardTest : public testing::Test {
 protected:
  Bytes Send(const Bytes& information) { return link_.Send(information); }
  // at() throws on an empty reply, so a silent card fails the test instead of causing a read
  // outside the vector.
  uint8_t StatusOf(const Bytes& information) { return Send(information).at(0); }

  // Legacy authentication; the session's cipher key as the host computes it.
  Bytes Authenticate(uint8_t keyNumber, const Bytes& key) {
    // The challenge is the status and eight bytes: the card's random number RndB, enciphered with
    // the chosen key.
    const Bytes challenge = Send({0x0A, keyNumber});
    EXPECT_EQ(challenge.size(), 9u);
    // ASSERT macros need a function returning void, so the helper records the failure above and
    // leaves with an empty key.
    if (challenge.size() != 9) return {};
    const Bytes rndB = DecryptBlock(key, Slice(challenge, 1, 8));
    // The host proves that it knows the key by returning RndB rotated, together with its own RndA.
    // The card then proves itself with the rotated RndA.
    const Bytes answer = Send(Join({{kMore}, SendMode(key, Join({kRndA, RotateLeft(rndB)}))}));
    EXPECT_EQ(answer.size(), 9u);
    if (answer.size() != 9) return {};
    EXPECT_EQ(answer[0], kOk);
    EXPECT_EQ(DecryptBlock(key, Slice(answer, 1, 8)), RotateLeft(kRndA)) << "the card's E(RndA')";
    // The session key is made from parts of both random numbers. A key with equal halves amounts
    // to single DES, so the session key takes the matching form.
    return SessionCipherKey(kRndA, rndB, HalvesEqual(key));
  }

  // A new application (key settings `settings`, `keys` zero keys), selected
  // and authenticated with key 0.
  Bytes EnterNewApplication(const Bytes& aid, uint8_t settings = 0x0F, uint8_t keys = 2) {
    // Applications are created at the master level, so that is selected first. The card's master
    // key must still be kZeroKey, or the authentication that follows fails.
    EXPECT_EQ(StatusOf(Hex("5A 000000")), kOk);
    Authenticate(0, kZeroKey);
    EXPECT_EQ(StatusOf(Join({{0xCA}, aid, {settings, keys}})), kOk);
    EXPECT_EQ(StatusOf(Join({{0x5A}, aid})), kOk);
    // Selecting the application ended the master-level session, so a new one is needed.
    return Authenticate(0, kZeroKey);
  }

  // Create Standard Data File: number, ComSet, access rights on the wire, size.
  uint8_t CreateFile(uint8_t command, uint8_t number, uint8_t comSet, const Bytes& access, const Bytes& sizes) {
    // The command decides what `sizes` holds: the file size for data files, limits, value and a
    // flag for value files, record size and record count for record files.
    return StatusOf(Join({{command, number, comSet}, access, sizes}));
  }

  DesfireCard card_{{0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}};
  // Refers to card_ and is therefore declared after it, as members are constructed in order of
  // declaration.
  CardLink link_{card_};
};

TEST_F(DesfireCardTest, GetVersionSpansThreeFramesWithTheBlockNumberEchoed) {
  const Bytes hardware = Send({0x60});
  EXPECT_EQ(hardware, Hex("AF 04 01 01 00 02 18 05"));
  EXPECT_EQ(Send({kMore}).at(0), kMore);
  const Bytes production = Send({kMore});
  // Status, 7 bytes of UID, 5 of batch number and 2 for week and year of production make 15.
  ASSERT_EQ(production.size(), 15u);
  EXPECT_EQ(production[0], kOk);
  EXPECT_EQ(Slice(production, 1, 7), Hex("04A1B2C3D4E5F6"));
  EXPECT_EQ(StatusOf({kMore}), 0xCA) << "nothing left to continue";
}

TEST_F(DesfireCardTest, FramesOfAnotherFormGetNoAnswer) {
  const Bytes frames[] = {
      Hex("03 0F 02"),     // no command
      Hex("03 0F 02 60"),  // count too large
      Hex("02 03 02 60"),  // option byte
      Hex("02 0F A2 60"),  // R-block
      Hex("02 0F 12 60"),  // chaining I-block
  };
  // These frames go to the card directly, because Send takes only the information field and leaves
  // the frame around it to the link.
  for (const Bytes& frame : frames) EXPECT_FALSE(card_.Transparent(frame)) << HexString(frame);
  // Unlike the malformed frames above, an overlong one is answered, with the length error. 60
  // bytes still fit, as the chained writes further down show.
  EXPECT_EQ(StatusOf(Bytes(61, 0x3D)), 0x7E) << "61 bytes exceed a frame";
  EXPECT_EQ(StatusOf({0x99}), 0x1C);
}

// The all-zero key is a weak DES key (encryption and decryption agree), so
// the master key is set to one that tells them apart.
TEST_F(DesfireCardTest, AuthenticationChecksTheHostsCryptogram) {
  // Set on the card object itself, so the test does not depend on the ChangeKey command.
  card_.Picc().Master().SetKey(0, ToKey(kTripleKey));
  struct Case {
    const char* name;
    std::function<Bytes(const Bytes& rndB)> answer;
    uint8_t status;
  };
  // Each refused case spoils one property of the right answer. A wrong length is reported as such
  // (7E), before the cryptogram is judged.
  const Case cases[] = {
      {"send mode under the key", [](const Bytes& rndB) { return SendMode(kTripleKey, Join({kRndA, RotateLeft(rndB)})); },
       kOk},
      {"CBC encryption instead of send mode",
       [](const Bytes& rndB) { return CbcEncrypt(kTripleKey, Join({kRndA, RotateLeft(rndB)})); }, 0xAE},
      {"RndB not rotated", [](const Bytes& rndB) { return SendMode(kTripleKey, Join({kRndA, rndB})); }, 0xAE},
      {"another key", [](const Bytes& rndB) { return SendMode(kZeroKey, Join({kRndA, RotateLeft(rndB)})); }, 0xAE},
      {"one byte short", [](const Bytes& rndB) { return Slice(SendMode(kTripleKey, Join({kRndA, RotateLeft(rndB)})), 0, 15); },
       0x7E},
  };
  for (const Case& c : cases) {
    const Bytes challenge = Send({0x0A, 0x00});
    ASSERT_EQ(challenge.at(0), kMore) << c.name;
    const Bytes rndB = DecryptBlock(kTripleKey, Slice(challenge, 1, 8));
    EXPECT_EQ(StatusOf(Join({{kMore}, c.answer(rndB)})), c.status) << c.name;
    const uint8_t withoutSession = 0xAE;
    const uint8_t withSession = 0x1E;  // the cryptogram's CRC is wrong
    // Used as a probe for a session: with one the card gets as far as the CRC (1E), without one it
    // stops earlier (AE). The first case leaves a session open, and the AE after the second shows
    // that a new authentication ended it.
    EXPECT_EQ(StatusOf(Hex("54 0000000000000000")), c.status == kOk ? withSession : withoutSession) << c.name;
  }
  EXPECT_EQ(StatusOf({0x0A, 0x01}), 0x40) << "the master level has key 0 only";
}

TEST_F(DesfireCardTest, ChangeKeyVerifiesBothCrcsOfTheXorForm) {
  const Bytes session = EnterNewApplication(Hex("010000"));
  const Bytes newKey = kTripleKey;
  const auto xorForm = [&](const Bytes& assumedOld) {
    const Bytes xored = Xor(newKey, assumedOld);
    // 16 bytes of XOR, their CRC and the CRC of the new key make 20 bytes, filled up to 24. The
    // first CRC covers the transmission; the second shows whether the XOR was made with the right
    // old key.
    Bytes plain = WithCrc(xored);
    readerlib::AppendCrc16A(plain, newKey);
    plain.resize(24, 0);
    return Join({{0xC4, 0x01}, SendMode(session, plain)});
  };
  // 18 bytes, filled up to 24 as well, so the length cannot give the wrong form away and the CRC
  // check has to.
  const Bytes plainForm = Join({{0xC4, 0x01}, SendMode(session, Padded(WithCrc(newKey)))});
  EXPECT_EQ(StatusOf(plainForm), 0x1E) << "key 1 is not the session's key: the XOR form is needed";
  // The first CRC fits here, but the card arrives at a different key and the second CRC does not.
  EXPECT_EQ(StatusOf(xorForm(kTripleKey)), 0x1E) << "XOR with a wrong old key";
  EXPECT_EQ(StatusOf(xorForm(kZeroKey)), kOk);
  // DES ignores the lowest bit of each key byte, and the version is kept there. The bytes 00 11 22
  // 33 44 55 66 77 give the bits 01010101, which is 55.
  EXPECT_EQ(Send({0x64, 0x01}), Hex("00 55")) << "the version is in the parity bits";
  Authenticate(1, kTripleKey);
  EXPECT_EQ(StatusOf({0x0A, 0x01}), kMore);
  EXPECT_EQ(StatusOf(Hex("AF 00000000000000000000000000000000")), 0xAE) << "the old key no longer works";
}

TEST_F(DesfireCardTest, ChangingTheSessionsOwnKeyEndsTheSession) {
  const Bytes session = EnterNewApplication(Hex("020000"));
  // The session's own key is changed without XOR: the session already proves that the host knows
  // the old key, so one CRC is enough.
  EXPECT_EQ(StatusOf(Join({{0xC4, 0x00}, SendMode(session, Padded(WithCrc(kTripleKey)))})), kOk);
  // 24 bytes are the right length for this command, so the refusal comes from the missing session.
  EXPECT_EQ(StatusOf(Join({{0xC4, 0x01}, Bytes(24, 0)})), 0xAE);
  Authenticate(0, kTripleKey);
}

TEST_F(DesfireCardTest, KeyRightsFollowTheKeySettings) {
  struct Case {
    uint8_t settings;
    uint8_t sessionKey;
    uint8_t changedKey;
    uint8_t status;
  };
  // The upper half of the settings names the key that may change the others; E means each key
  // changes itself, F that the keys are frozen. The lowest bit allows changing the master key. So
  // 1F needs a session with key 1: key 0 gets AE, key 1 succeeds.
  const Case cases[] = {
      {0x0F, 0, 1, kOk},    // key 0 changes the others
      {0x1F, 0, 2, 0xAE},   // key 1 changes the others
      {0x1F, 1, 2, kOk},
      {0xEF, 0, 1, 0xAE},   // each key changes itself
      {0xFF, 0, 1, 0x9D},   // frozen
      {0x0E, 0, 0, 0x9D},   // the master key may not change
      {0x0F, 0, 3, 0x40},   // no such key
  };
  // The applications of earlier cases stay on the card, so each case needs an AID of its own.
  uint8_t aid = 0x10;
  for (const Case& c : cases) {
    EnterNewApplication({aid++, 0x00, 0x00}, c.settings, 3);
    // EnterNewApplication ends with a session of key 0; this replaces it with the session the case
    // asks for.
    const Bytes session = Authenticate(c.sessionKey, kZeroKey);
    Bytes plain = Xor(kTripleKey, kZeroKey);
    readerlib::AppendCrc16A(plain, plain);
    readerlib::AppendCrc16A(plain, kTripleKey);
    plain.resize(24, 0);
    // Only the row with settings 0E changes the session's own key and so uses the form without
    // XOR.
    const Bytes form = c.changedKey == c.sessionKey ? Padded(WithCrc(kTripleKey)) : plain;
    EXPECT_EQ(StatusOf(Join({{0xC4, c.changedKey}, SendMode(session, form)})), c.status)
        << "settings " << HexByte(c.settings) << " session key " << int(c.sessionKey) << " key "
        << int(c.changedKey);
  }
}

TEST_F(DesfireCardTest, ChangeKeySettingsIsDecipheredAndChecked) {
  const Bytes session = EnterNewApplication(Hex("030000"));
  Bytes wrongCrc = WithCrc({0x07});
  // Byte 0 is the setting and bytes 1 and 2 are its CRC, so only the CRC is damaged.
  wrongCrc[1] ^= 0x01;
  EXPECT_EQ(StatusOf(Join({{0x54}, SendMode(session, Padded(wrongCrc))})), 0x1E);
  EXPECT_EQ(StatusOf(Join({{0x54}, SendMode(session, Padded(WithCrc({0x07})))})), kOk);
  // The new settings and the number of keys, 2 by default in EnterNewApplication.
  EXPECT_EQ(Send({0x45}), Hex("00 07 02"));
  // 07 has bit 3 (value 8) cleared, and that bit permits later changes of the settings. The
  // correct cryptogram for 0F therefore comes too late.
  EXPECT_EQ(StatusOf(Join({{0x54}, SendMode(session, Padded(WithCrc({0x0F})))})), 0x9D) << "configuration frozen";
}

// Access rights on the wire: Read|Write, then ReadWrite|Change.
TEST_F(DesfireCardTest, FreeRightsAndTheSessionDecideHowDataTravel) {
  struct Case {
    const char* access;
    bool authenticated;
    size_t replySize;  // status + 8 data bytes: plain 9, MAC 13, enciphered 17
  };
  // E stands for free access and 0 for key 0. Reading is possible through Read or ReadWrite, so
  // both decide. Enciphered, the 8 data bytes and 2 of CRC fill two blocks, which with the status
  // makes 17.
  const Case cases[] = {
      {"EE EE", false, 9}, {"EE EE", true, 9},   // both free: plain
      {"E0 0E", false, 9},                       // read free, no session: plain
      {"E0 0E", true, 17},                       // one free, a session: as the ComSet
      {"00 0E", true, 17},                       // none free
      {"0E EE", true, 17},                       // ReadWrite free, Read key 0, a session: as the ComSet
  };
  uint8_t number = 0;
  for (const Case& c : cases) {
    EnterNewApplication({0x20, number, 0x00});
    ASSERT_EQ(CreateFile(0xCD, number, 0x03, Hex(c.access), Hex("080000")), kOk) << c.access;
    if (!c.authenticated) {
      // Selecting the application again ends the session but leaves the file within reach.
      ASSERT_EQ(StatusOf({0x5A, 0x20, number, 0x00}), kOk);
    }
    // Offset and length are three bytes each, lowest byte first: offset 0, length 8.
    EXPECT_EQ(Send({0xBD, number, 0, 0, 0, 8, 0, 0}).size(), c.replySize) << c.access << " " << c.authenticated;
    ++number;
  }
  EnterNewApplication(Hex("300000"));
  ASSERT_EQ(CreateFile(0xCD, 1, 0x00, Hex("1E 1E"), Hex("080000")), kOk);
  EXPECT_EQ(StatusOf(Hex("BD 01 000000 080000")), 0x9D) << "key 1 reads, the session is key 0's";
  EXPECT_EQ(StatusOf(Hex("3D 01 000000 010000 AA")), kOk) << "free write";
}

TEST_F(DesfireCardTest, MacedWritesAreCheckedAndReadsCarryTheMac) {
  const Bytes session = EnterNewApplication(Hex("040000"));
  ASSERT_EQ(CreateFile(0xCD, 1, 0x01, Hex("00 00"), Hex("400000")), kOk);
  Bytes data(40);
  // A changing pattern, so that blocks lost or swapped would be noticed.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  const Bytes header = Hex("3D 01 000000 280000");
  Bytes badMac = Mac(session, data);
  // Damages the last of the four MAC bytes, so a check of only the first three would be caught.
  badMac[3] ^= 0x80;
  EXPECT_EQ(StatusOf(Join({header, data, badMac})), 0x1E);
  EXPECT_EQ(Send(Hex("BD 01 000000 280000")), Join({{kOk}, Bytes(40, 0), Mac(session, Bytes(40, 0))}))
      << "the refused write changed nothing";
  EXPECT_EQ(StatusOf(Join({header, data, Mac(session, data)})), kOk);
  EXPECT_EQ(Send(Hex("BD 01 000000 280000")), Join({{kOk}, data, Mac(session, data)}));
}

TEST_F(DesfireCardTest, EncipheredDataTravelInSeveralFrames) {
  const Bytes session = EnterNewApplication(Hex("050000"));
  ASSERT_EQ(CreateFile(0xCD, 2, 0x03, Hex("00 00"), Hex("800000")), kOk);
  Bytes data(100);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0xA0 ^ i);
  // 100 data bytes and 2 of CRC make 102, filled up to 104, or 13 blocks.
  const Bytes cryptogram = SendMode(session, Padded(WithCrc(data)));
  ASSERT_EQ(cryptogram.size(), 104u);
  // 8 bytes of command header and 52 of cryptogram fill the 60 bytes of a frame. The length field
  // says 64 hex, the 100 data bytes, not the 104 sent.
  EXPECT_EQ(Send(Join({Hex("3D 02 000000 640000"), Slice(cryptogram, 0, 52)})), Bytes{kMore});
  EXPECT_EQ(Send(Join({{kMore}, Slice(cryptogram, 52, 52)})), Bytes{kOk});

  const Bytes first = Send(Hex("BD 02 000000 640000"));
  // The status leaves 59 bytes for the cryptogram, which is no multiple of 8. A block therefore
  // straddles the two frames, and they must be joined before deciphering.
  ASSERT_EQ(first.size(), 60u);
  EXPECT_EQ(first[0], kMore);
  const Bytes second = Send({kMore});
  ASSERT_EQ(second.at(0), kOk);
  const Bytes plain = CbcDecrypt(session, Join({Slice(first, 1, 59), Slice(second, 1, second.size() - 1)}));
  EXPECT_EQ(plain, Padded(WithCrc(data)));

  // CBC decryption is not the card's send mode; one block alone would agree.
  const Bytes cbcDecrypted = CbcDecrypt(session, Padded(WithCrc(Slice(data, 0, 20))));
  // 20 data bytes with their CRC fill three blocks, enough for the chaining of the two modes to
  // differ.
  EXPECT_EQ(StatusOf(Join({Hex("3D 02 000000 140000"), cbcDecrypted})), 0x1E);
}

TEST_F(DesfireCardTest, ChainedWritesEndWithTooMuchDataOrAnotherCommand) {
  EnterNewApplication(Hex("060000"));
  ASSERT_EQ(CreateFile(0xCD, 1, 0x00, Hex("EE EE"), Hex("800000")), kOk);
  // 50 hex announces 80 bytes; 52 fit beside the header, so 28 are outstanding.
  EXPECT_EQ(StatusOf(Join({Hex("3D 01 000000 500000"), Bytes(52, 0x11)})), kMore);
  EXPECT_EQ(StatusOf(Join({{kMore}, Bytes(29, 0x11)})), 0x7E) << "80 bytes announced, 81 sent";
  EXPECT_EQ(StatusOf(Join({Hex("3D 01 000000 500000"), Bytes(52, 0x22)})), kMore);
  EXPECT_EQ(Send(Hex("BD 01 000000 010000")), Hex("00 00")) << "another command; the write never happened";
  // Exactly the missing 28 bytes, but the read in between has ended the chain.
  EXPECT_EQ(StatusOf(Join({{kMore}, Bytes(28, 0x22)})), 0xCA);
}

TEST_F(DesfireCardTest, BackupFilesChangeOnCommitOnly) {
  EnterNewApplication(Hex("070000"));
  ASSERT_EQ(CreateFile(0xCB, 1, 0x00, Hex("EE EE"), Hex("040000")), kOk);
  EXPECT_EQ(StatusOf({0xC7}), 0x0C) << "nothing to commit";
  EXPECT_EQ(StatusOf(Hex("3D 01 000000 040000 01020304")), kOk);
  // Length 0 reads the whole file. It still shows the old contents, since the write waits for the
  // commit.
  EXPECT_EQ(Send(Hex("BD 01 000000 000000")), Hex("00 00000000"));
  EXPECT_EQ(StatusOf({0xC7}), kOk);
  EXPECT_EQ(Send(Hex("BD 01 000000 000000")), Hex("00 01020304"));
  EXPECT_EQ(StatusOf(Hex("3D 01 000000 020000 0A0B")), kOk);
  // Abort drops the pending 0A0B; the final read shows that neither it nor 0C0D reached the file.
  EXPECT_EQ(StatusOf({0xA7}), kOk);
  EXPECT_EQ(StatusOf(Hex("3D 01 020000 020000 0C0D")), kOk);
  EXPECT_EQ(StatusOf(Hex("5A 070000")), kOk) << "selecting drops the pending write";
  EXPECT_EQ(StatusOf({0xC7}), 0x0C);
  EXPECT_EQ(Send(Hex("BD 01 000000 000000")), Hex("00 01020304"));
}

TEST_F(DesfireCardTest, ValueFilesKeepTheirLimits) {
  EnterNewApplication(Hex("080000"));
  // Limits 0..1000, value 100, limited credit allowed; value 200 without it.
  ASSERT_EQ(CreateFile(0xCC, 1, 0x00, Hex("00 00"), Hex("00000000 E8030000 64000000 01")), kOk);
  // Amounts are four bytes, lowest first: E8030000 is 03E8 hex, or 1000, and C8000000 is 200.
  ASSERT_EQ(CreateFile(0xCC, 2, 0x00, Hex("00 00"), Hex("00000000 E8030000 C8000000 00")), kOk);
  // 32 hex is 50, so file 1 has 150 pending.
  EXPECT_EQ(StatusOf(Hex("0C 01 32000000")), kOk);
  EXPECT_EQ(Send(Hex("6C 01")), Hex("00 64000000")) << "the committed value until the commit";
  // The limit check counts the pending credit: 150 + 944 = 1094 exceeds 1000, although the
  // committed 100 alone would also pass the limit with it.
  EXPECT_EQ(StatusOf(Hex("0C 01 B0030000")), 0xBE) << "150 + 944 passes the upper limit";
  EXPECT_EQ(StatusOf({0xC7}), kOk);
  EXPECT_EQ(Send(Hex("6C 01")), Hex("00 96000000"));
  // 97 hex is 151, one more than the 150 now committed.
  EXPECT_EQ(StatusOf(Hex("DC 01 97000000")), 0xBE) << "below the lower limit";
  EXPECT_EQ(StatusOf(Hex("1C 01 01000000")), 0xBE) << "no debit yet to give back";
  // Debits 30, which leaves 120 and sets how much a limited credit may give back: 31 is refused
  // below, 30 accepted.
  EXPECT_EQ(StatusOf(Hex("DC 01 1E000000")), kOk);
  EXPECT_EQ(StatusOf({0xC7}), kOk);
  EXPECT_EQ(StatusOf(Hex("1C 01 1F000000")), 0xBE) << "more than the last debit";
  EXPECT_EQ(StatusOf(Hex("1C 01 1E000000")), kOk);
  EXPECT_EQ(StatusOf(Hex("1C 02 01000000")), 0x9D) << "limited credit not allowed";
  // Amounts are signed, so this is -1 and a parameter error, not a very large credit that breaks
  // the limit.
  EXPECT_EQ(StatusOf(Hex("0C 01 FFFFFFFF")), 0x9E) << "negative amount";
  EXPECT_EQ(StatusOf({0xC7}), kOk);
  EXPECT_EQ(Send(Hex("F5 01")), Hex("00 02 00 0000 00000000 E8030000 00000000 01"))
      << "the limited credit is used up";
}

TEST_F(DesfireCardTest, RecordFilesAppendOnCommit) {
  EnterNewApplication(Hex("090000"));
  // Records of 2 bytes: this linear file holds two of them, the cyclic one below has room for
  // three.
  ASSERT_EQ(CreateFile(0xC1, 1, 0x00, Hex("EE EE"), Hex("020000 020000")), kOk);
  ASSERT_EQ(CreateFile(0xC0, 2, 0x00, Hex("EE EE"), Hex("020000 030000")), kOk);
  for (const char* record : {"1111", "2222", "3333"}) {
    for (uint8_t file : {1, 2}) {
      const uint8_t status = StatusOf(Join({{0x3B, file}, Hex("000000 020000"), Hex(record)}));
      // Only the third record for file 1 is refused, as that file is full; the cyclic file gives
      // up its oldest record instead.
      EXPECT_EQ(status, file == 1 && record[0] == '3' ? 0xBE : kOk) << int(file) << " " << record;
    }
    StatusOf({0xC7});
  }
  EXPECT_EQ(Send(Hex("BB 01 000000 000000")), Hex("00 1111 2222")) << "oldest first";
  EXPECT_EQ(Send(Hex("BB 02 000000 000000")), Hex("00 2222 3333")) << "a cyclic file keeps one record free";
  // The offset counts back from the newest record, so offset 0 with count 1 is the last one
  // written.
  EXPECT_EQ(Send(Hex("BB 02 000000 010000")), Hex("00 3333"));
  // Two records have the offsets 0 and 1, so 2 is out of range.
  EXPECT_EQ(StatusOf(Hex("BB 02 020000 010000")), 0xBE);
  EXPECT_EQ(StatusOf(Hex("EB 01")), kOk);
  EXPECT_EQ(Send(Hex("BB 01 000000 000000")), Hex("00 1111 2222")) << "cleared at the commit";
  EXPECT_EQ(StatusOf({0xC7}), kOk);
  // Once cleared, the file has no record to read, which is a boundary error and not an empty
  // reply.
  EXPECT_EQ(StatusOf(Hex("BB 01 000000 000000")), 0xBE);
}

TEST_F(DesfireCardTest, ApplicationIdsContinueAfterNineteen) {
  StatusOf(Hex("5A 000000"));
  Bytes expected;
  for (uint8_t i = 1; i <= 20; ++i) {
    // No session is open here: the card's initial settings let applications be created without
    // one.
    ASSERT_EQ(StatusOf({0xCA, i, 0x10, 0x00, 0x0F, 0x01}), kOk);
    expected.insert(expected.end(), {i, 0x10, 0x00});
  }
  const Bytes first = Send({0x6A});
  // 19 AIDs of 3 bytes and the status make 58 bytes; a twentieth would make 61, one more than a
  // frame holds.
  EXPECT_EQ(first, Join({{kMore}, Slice(expected, 0, 57)}));
  EXPECT_EQ(Send({kMore}), Join({{kOk}, Slice(expected, 57, 3)}));
}

TEST_F(DesfireCardTest, StatusCodesOfRefusedCommands) {
  StatusOf(Hex("5A 000000"));
  Authenticate(0, kZeroKey);
  // Fills the card, 28 applications being the most it takes.
  for (uint8_t i = 1; i <= 28; ++i) ASSERT_EQ(StatusOf({0xCA, i, 0x20, 0x00, 0x0F, 0x01}), kOk);
  struct Case {
    const char* command;
    uint8_t status;
  };
  // The card is already full, yet the duplicate gets DE and the master AID 9E, so these checks
  // come before the count.
  const Case atMaster[] = {
      {"CA 1D2000 0F 01", 0xCE},  // a 29th application
      {"CA 012000 0F 01", 0xDE},  // duplicate
      {"CA 000000 0F 01", 0x9E},  // the master AID
      {"5A 777777", 0xA0},
      {"6F", 0x1C},               // no files at the master level
      {"64 05", 0x40},
      {"5A", 0x7E},
  };
  for (const Case& c : atMaster) EXPECT_EQ(StatusOf(Hex(c.command)), c.status) << c.command;
  Authenticate(0, kZeroKey);
  // Frees one place, without which EnterNewApplication could not create its application.
  ASSERT_EQ(StatusOf(Hex("DA 1C2000")), kOk);
  EnterNewApplication(Hex("1D0000"));
  ASSERT_EQ(CreateFile(0xCD, 1, 0x00, Hex("EE EE"), Hex("100000")), kOk);
  // The file has 16 bytes: offset 16 lies behind its end, and 2 bytes from offset 15 would need
  // 17. The size 011000 is 1001 hex, or 4097 bytes.
  const Case inApplication[] = {
      {"DF 07", 0xF0},
      {"BD 01 100000 010000", 0xBE},
      {"BD 01 0F0000 020000", 0xBE},
      {"CD 10 00 EEEE 100000", 0x9E},  // file number above 15
      {"CD 02 02 EEEE 100000", 0x9E},  // ComSet 2
      {"CD 01 00 EEEE 100000", 0xDE},
      {"CD 02 00 EEEE 011000", 0x0E},  // 4 KB are not enough
      {"6C 01", 0x9E},                 // not a value file
      {"CA 2A0000 0F 01", 0x1C},       // applications are created at the master level
  };
  for (const Case& c : inApplication) EXPECT_EQ(StatusOf(Hex(c.command)), c.status) << c.command;
}

}  // namespace
}  // namespace sim
