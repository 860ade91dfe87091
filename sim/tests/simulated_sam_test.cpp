// The simulated SAM in-process: answer to reset and speed negotiation, its
// checks of T=1 blocks, host authentication, key entries, and the SAM as
// the host side of a DESFire card, checked against the simulated card.
#include "sam/simulated_sam.h"

#include <gtest/gtest.h>

#include "cards/desfire_card.h"
#include "readerlib/internal/answer_to_reset.h"
#include "desfire_host.h"

namespace sim {
namespace {

using namespace host;

// The speed agreed by the PPS in the fixture's constructor; blocks sent at another speed go
// unheard.
constexpr uint8_t kSpeed = 0x86;
const Bytes kZeroKey(16, 0x00);
// Its two halves differ, unlike those of kZeroKey, so it stands for the two-key triple-DES case.
const Bytes kTripleKey = Hex("00112233445566778899AABBCCDDEEFF");
// Fixed instead of random, so that the host's half of each authentication is the same in each run.
const Bytes kRndA = Hex("A1A2A3A4A5A6A7A8");
const SamUid kUid = {0x04, 0x53, 0x41, 0x4D, 0x54, 0x57, 0x01};

// XOR of the bytes. Over a block that already ends in its own LRC the result is 0, which is how
// received blocks are checked.
uint8_t Lrc(const Bytes& bytes) {
  uint8_t lrc = 0;
  for (uint8_t byte : bytes) lrc ^= byte;
  return lrc;
}

// Builds a T=1 block: NAD 00, PCB, length, information, LRC. The length is a single byte, so
// longer information would not fit.
Bytes Block(uint8_t pcb, const Bytes& information) {
  Bytes block = Join({{0x00, pcb, static_cast<uint8_t>(information.size())}, information});
  block.push_back(Lrc(block));
  return block;
}

// The last two bytes of a response, high byte first. The response must hold at least those two.
uint16_t StatusWord(const Bytes& response) {
  return static_cast<uint16_t>(response[response.size() - 2] << 8 | response.back());
}

Bytes DataOf(const Bytes& response) { return Slice(response, 0, response.size() - 2); }

// A SAM after reset and PPS, and the host's T=1 send sequence per channel.
class SamTest : public testing::Test {
 protected:
  // The PPS has to go out at the default speed straight after the reset; the rest of the test then
  // runs at kSpeed.
  SamTest() {
    sam_.Reset();
    EXPECT_TRUE(sam_.Receive(SimulatedSam::kDefaultSpeed, Hex("FF 11 86 68")));
  }

  // The APDU in an I-block on its logical channel; the response unwrapped.
  Bytes Apdu(const Bytes& apdu) {
    // The low two bits of the class byte name the logical channel. Each channel has a send
    // sequence of its own, carried in bit 6 of the PCB, so the blocks alternate between 00 and 40.
    const size_t channel = apdu[0] & 0x03;
    const auto reply = sam_.Receive(kSpeed, Block(static_cast<uint8_t>(sequence_[channel] << 6), apdu));
    // Flips for each block sent. A test that calls Receive itself must bring this in line by hand.
    sequence_[channel] ^= 1;
    // Six bytes are the least possible: four of block framing and two of status word.
    if (!reply || reply->size() < 6 || Lrc(*reply) != 0 || (*reply)[2] != reply->size() - 4) {
      ADD_FAILURE() << "no well-formed I-block from the SAM";
      // Still two bytes long, so StatusWord and DataOf stay usable after the failure.
      return {0x6F, 0xFF};
    }
    return Slice(*reply, 3, reply->size() - 4);
  }
  uint16_t StatusOf(const Bytes& apdu) { return StatusWord(Apdu(apdu)); }

  // Host authentication with entry/version under `key` (already
  // diversified when AuthMode asks for it); the host session's cipher key.
  Bytes AuthenticateHost(uint8_t authMode, uint8_t entry, const Bytes& key) {
    // Step 1 names mode, entry and version and returns the SAM's random number enciphered. Step 2
    // sends kRndA and that number rotated left by a byte, and the SAM proves its own key by
    // returning kRndA rotated. Both sides then derive the session key from the two numbers.
    const Bytes challenge = Apdu(Join({{0x80, 0xA4, authMode, 0x00, 0x02, entry, 0x00, 0x00}}));
    EXPECT_EQ(StatusWord(challenge), 0x90AF);
    const Bytes rndB = DecryptBlock(key, DataOf(challenge));
    const Bytes answer = Apdu(Join({Hex("80 A4 00 00 10"), CbcEncrypt(key, Join({kRndA, RotateLeft(rndB)}))}));
    EXPECT_EQ(StatusWord(answer), 0x9000);
    EXPECT_EQ(DecryptBlock(key, DataOf(answer)), RotateLeft(kRndA));
    return SessionCipherKey(kRndA, rndB, HalvesEqual(key));
  }

  // The SAM authenticates to the card with its entry 0 (version 0).
  void AuthenticatePicc(CardLink& card, uint8_t keyNumber) {
    // Relays between card and SAM: the card's challenge goes to the SAM, the SAM's 16-byte answer
    // to the card, and the card's confirmation back to the SAM. Without that last step the SAM
    // would not have checked the card. The session stays in sam_ for the commands that follow.
    const Bytes challenge = card.Send({0x0A, keyNumber});
    ASSERT_EQ(challenge.at(0), 0xAF);
    // The length 0A covers entry 00, version 00 and the 8-byte challenge.
    const Bytes first = Apdu(Join({Hex("80 0A 00 00 0A 00 00"), Slice(challenge, 1, 8), {0x00}}));
    ASSERT_EQ(StatusWord(first), 0x90AF);
    const Bytes confirmation = card.Send(Join({{0xAF}, DataOf(first)}));
    ASSERT_EQ(confirmation.at(0), 0x00);
    ASSERT_EQ(StatusOf(Join({Hex("80 0A 00 00 08"), Slice(confirmation, 1, 8)})), 0x9000);
  }

  // The UID feeds key diversification; nullopt leaves the speed open to a PPS.
  SimulatedSam sam_{SamConfig{kUid, std::nullopt}};
  // Next send sequence, 0 or 1, for each of the four channels.
  std::array<uint8_t, 4> sequence_{};
};

TEST(SamActivation, AnswerToResetAndPpsPerMode) {
  SimulatedSam negotiable{SamConfig{}};
  const Bytes atr = negotiable.Reset();
  // The check byte TCK covers what follows the first byte, so the XOR from the second byte on must
  // be 0.
  EXPECT_EQ(Lrc(Slice(atr, 1, atr.size() - 1)), 0) << "TCK";
  const readerlib::AnswerToReset parsed = readerlib::ParseAnswerToReset(atr);
  EXPECT_TRUE(parsed.valid);
  EXPECT_FALSE(parsed.SpecificMode());
  // FF ^ 11 ^ 86 = 68, so a check byte of 69 is off by one bit.
  EXPECT_EQ(negotiable.Receive(0x11, Hex("FF 11 86 69")), std::nullopt) << "wrong PCK";
  // Starts over, so that the valid PPS is once more the first thing the SAM hears after a reset.
  negotiable.Reset();
  EXPECT_EQ(negotiable.Receive(0x11, Hex("FF 11 86 68")), Hex("FF 11 86 68"));
  // PCB C1 asks to change the information field size to FE; the answer repeats the size under PCB
  // E1. It needs no APDU and no sequence, which makes it a handy test of whether the SAM listens.
  EXPECT_EQ(negotiable.Receive(0x11, Block(0xC1, {0xFE})), std::nullopt) << "the old speed is no longer heard";
  EXPECT_EQ(negotiable.Receive(0x86, Block(0xC1, {0xFE})), Hex("00 E1 01 FE 1E"));

  SimulatedSam fixed{SamConfig{kUid, 0x18}};
  EXPECT_TRUE(readerlib::ParseAnswerToReset(fixed.Reset()).SpecificT1At(0x18));
  EXPECT_EQ(fixed.Receive(0x11, Hex("FF 11 18 F6")), std::nullopt) << "specific mode takes no PPS";
  // In specific mode the SAM is heard at 18 directly after the reset, with nothing to negotiate.
  EXPECT_EQ(fixed.Receive(0x18, Block(0xC1, {0xFE})), Hex("00 E1 01 FE 1E"));
  fixed.PowerOff();
  EXPECT_EQ(fixed.Receive(0x18, Block(0xC1, {0xFE})), std::nullopt);
}

TEST_F(SamTest, BlocksAreCheckedBeforeTheApdu) {
  const Bytes getVersion = Hex("80 60 00 00 00");
  // Each broken block is wrong in one respect only. Where the NAD or length changes by bit 0, the
  // LRC is flipped in the same bit; otherwise the answer would be 81 for a checksum error and not
  // 82 for another error.
  Bytes badLrc = Block(0x00, getVersion);
  badLrc.back() ^= 0x01;
  Bytes badNad = Block(0x00, getVersion);
  badNad[0] = 0x01;
  badNad.back() ^= 0x01;
  Bytes badLength = Block(0x00, getVersion);
  badLength[2] = 0x04;
  badLength.back() ^= 0x01;
  struct Case {
    const char* name;
    Bytes block;
    Bytes answer;
  };
  const Case cases[] = {
      {"wrong LRC", badLrc, Hex("00 81 00 81")},
      {"wrong NAD", badNad, Hex("00 82 00 82")},
      {"LEN disagrees", badLength, Hex("00 82 00 82")},
      {"send sequence 1 first", Block(0x40, getVersion), Hex("00 82 00 82")},
      {"chaining", Block(0x20, getVersion), Hex("00 82 00 82")},
  };
  // None of the refused blocks uses up the sequence, so the valid block with sequence 0 is still
  // accepted afterwards.
  for (const Case& c : cases) EXPECT_EQ(sam_.Receive(kSpeed, c.block), c.answer) << c.name;
  const auto answer = sam_.Receive(kSpeed, Block(0x00, getVersion));
  ASSERT_TRUE(answer);
  EXPECT_EQ(Slice(*answer, 0, 2), Hex("00 00"));
  EXPECT_EQ(Lrc(*answer), 0);
  EXPECT_EQ(sam_.Receive(kSpeed, Hex("00 80 00 80")), answer) << "an R-block asks for the last block again";
  // The 10 in 92 names sequence 1 as the one expected; the refusals above had 0 there.
  EXPECT_EQ(sam_.Receive(kSpeed, Block(0x00, getVersion)), Hex("00 92 00 92")) << "next is sequence 1";
  // The blocks above bypassed Apdu, so the fixture has to be told that channel 0 has used its
  // sequence 0.
  sequence_[0] = 1;

  EXPECT_EQ(Apdu(Hex("82 60 00 00 00")), Apdu(Hex("80 60 00 00 00"))) << "channel 2 has its own sequence";
  const struct {
    const char* apdu;
    uint16_t status;
  } refused[] = {{"00 60 00 00 00", 0x6E00}, {"80 99 00 00", 0x6D00}, {"80 5A 00 00 05 01", 0x6700}};
  // One status per kind of refusal: unknown class, unknown instruction, and a length of 05 with
  // one byte of data.
  for (const auto& c : refused) EXPECT_EQ(StatusOf(Hex(c.apdu)), c.status) << c.apdu;
}

TEST_F(SamTest, HostAuthenticationWithPlainAndDiversifiedKeys) {
  AuthenticateHost(0x00, 0x00, kZeroKey);
  // The first cipher block takes 88h and the seven UID bytes, eight in all, XORed with the first
  // key half. The second takes the other key half XORed with the first result, as in CBC. Together
  // they form the 16-byte diversified key.
  const Bytes c1 = EncryptBlock(kZeroKey, Xor(Slice(kZeroKey, 0, 8), Join({{0x88}, Bytes(kUid.begin(), kUid.end())})));
  const Bytes diversified = Join({c1, EncryptBlock(kZeroKey, Xor(Slice(kZeroKey, 8, 8), c1))});
  AuthenticateHost(0x01, 0x00, diversified);

  const Bytes challenge = Apdu(Hex("80 A4 00 00 02 00 00 00"));
  const Bytes rndB = DecryptBlock(kZeroKey, DataOf(challenge));
  // The challenge is read properly, but the answer is made under another key, so the SAM refuses
  // it. That also ends the attempt, and a further step 2 must begin again at step 1.
  EXPECT_EQ(StatusOf(Join({Hex("80 A4 00 00 10"), SendMode(kTripleKey, Join({kRndA, RotateLeft(rndB)}))})), 0x6300);
  EXPECT_EQ(StatusOf(Join({Hex("80 A4 00 00 10"), Bytes(16, 0)})), 0x6985) << "no step 1 in progress";
  EXPECT_EQ(StatusOf(Hex("80 A4 00 00 02 00 07 00")), 0x6A82) << "no key of version 7";
  EXPECT_EQ(StatusOf(Hex("80 A4 00 00 02 80 00 00")), 0x6A82) << "no entry 80h";
}

TEST_F(SamTest, KeyEntriesChangeUnderTheChangeKeysSession) {
  // Three 16-byte keys and 11 bytes of settings make 59. With CRC and padding the block grows to
  // 64 bytes, the 40h in the command. FE is the change key number that later lets the entry change
  // without a session.
  const Bytes entry = Join({kTripleKey, kZeroKey, kZeroKey, Hex("010203 04 FE 00 FF 03 10 11 12")});
  ASSERT_EQ(entry.size(), 59u);
  const Bytes block = Padded(WithCrc(entry));
  const Bytes change = Hex("80 C1 05 FF 40");
  EXPECT_EQ(StatusOf(Join({change, block})), 0x6982) << "entry 05 changes under entry 00's session";
  const Bytes session = AuthenticateHost(0x00, 0x00, kZeroKey);
  // A session is now open, so the access check passes and the failure moves to the check of the
  // deciphered content. The session survives it, as the next line shows.
  EXPECT_EQ(StatusOf(Join({change, block})), 0x6988) << "sent in the clear, deciphered to nonsense";
  EXPECT_EQ(StatusOf(Join({change, CbcEncrypt(session, block)})), 0x9000);
  EXPECT_EQ(Apdu(Hex("80 64 05 00 00")), Hex("010203 04 FE 00 FF 03 10 11 12 9000"));

  // Entry 05 now changes in the clear; only its versions are taken (mask 01h).
  const Bytes versions = Join({kZeroKey, kZeroKey, kZeroKey, Hex("000000 00 00 00 00 00 20 21 22")});
  // The other fields are zero on purpose: had the mask been ignored, the settings read back next
  // would be zero too.
  EXPECT_EQ(StatusOf(Join({Hex("80 C1 05 01 40"), Padded(WithCrc(versions))})), 0x9000);
  EXPECT_EQ(Apdu(Hex("80 64 05 00 00")), Hex("010203 04 FE 00 FF 03 20 21 22 9000"));
  // The read command returns settings and versions but no keys, so the key itself is looked up in
  // the SAM's state.
  const auto stored = sam_.State().KeyEntry(5)->ToBytes();
  EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 16), kTripleKey) << "key A kept";
}

// The SAM plays the host of a card authentication and then protects the
// card's data; the simulated card checks every cryptogram.
TEST_F(SamTest, ProtectsCardDataTheCardAccepts) {
  DesfireCard card({0x04, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06});
  CardLink link(card);
  AuthenticatePicc(link, 0x00);
  ASSERT_EQ(link.Send(Hex("CA 010000 0F 02")), Hex("00"));
  // Selecting an application drops the card's authentication, so the SAM has to authenticate
  // again, now with the application's key 0.
  ASSERT_EQ(link.Send(Hex("5A 010000")), Hex("00"));
  AuthenticatePicc(link, 0x00);
  // Two files of 20h bytes that differ in their communication setting: 03 for enciphered data in
  // file 01, 01 for data with a MAC in file 02.
  ASSERT_EQ(link.Send(Hex("CD 01 03 0000 200000")), Hex("00"));
  ASSERT_EQ(link.Send(Hex("CD 02 01 0000 200000")), Hex("00"));
  const Bytes data = Hex("0102030405060708090A0B0C0D0E0F101112");

  const Bytes cryptogram = Apdu(Join({Hex("80 ED 00 00 12"), data}));
  ASSERT_EQ(StatusWord(cryptogram), 0x9000);
  EXPECT_EQ(link.Send(Join({Hex("3D 01 000000 120000"), DataOf(cryptogram)})), Hex("00"));
  const Bytes read = link.Send(Hex("BD 01 000000 120000"));
  // The length 1B is three length bytes and a 24-byte cryptogram. The 18 data bytes with their CRC
  // are padded up to that multiple of 8; a length of 120000, low byte first, says how many to
  // keep.
  EXPECT_EQ(Apdu(Join({Hex("80 DD 00 00 1B 120000"), Slice(read, 1, 24), {0x00}})), Join({data, Hex("9000")}));
  EXPECT_EQ(Apdu(Join({Hex("80 DD 00 00 1B 000000"), Slice(read, 1, 24), {0x00}})), Join({data, Hex("9000")}))
      << "the length found before CRC and padding";

  const Bytes mac = Apdu(Join({Hex("80 7C 00 00 12"), data}));
  EXPECT_EQ(link.Send(Join({Hex("3D 02 000000 120000"), data, DataOf(mac)})), Hex("00"));
  // The card returns the 18 data bytes and a 4-byte MAC, 22 or 16h in all, which go to the SAM
  // unchanged.
  const Bytes macRead = link.Send(Hex("BD 02 000000 120000"));
  EXPECT_EQ(StatusOf(Join({Hex("80 5C 00 00 16"), Slice(macRead, 1, 22)})), 0x9000);
  Bytes forged = Slice(macRead, 1, 22);
  // One flipped data bit is enough for refusal. The SAM keeps its session all the same, since the
  // session key is still handed over below.
  forged[0] ^= 0x01;
  EXPECT_EQ(StatusOf(Join({Hex("80 5C 00 00 16"), forged})), 0x6988);

  // A single-DES session hands over 8 bytes: the card's data MAC under them.
  const Bytes dumped = Apdu(Hex("80 D5 00 00 00"));
  ASSERT_EQ(dumped.size(), 10u);
  EXPECT_EQ(Mac(DataOf(dumped), data), DataOf(mac));
}

TEST_F(SamTest, ChangeKeyPiccMakesTheCardsCryptogram) {
  const Bytes entry = Join({kTripleKey, kZeroKey, kZeroKey, Hex("000000 00 FE 00 FF 07 00 01 02")});
  // Entry 00 still demands a session. Entry 1 gets change key number FE directly in the SAM's
  // state, after which the same block is taken in the clear.
  ASSERT_EQ(StatusOf(Join({Hex("80 C1 00 80 40"), Padded(WithCrc(entry))})), 0x6982);
  sam_.State().KeyEntry(1)->changeKeyNumber = 0xFE;
  ASSERT_EQ(StatusOf(Join({Hex("80 C1 01 80 40"), Padded(WithCrc(entry))})), 0x9000);

  DesfireCard card({0x04, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06});
  CardLink link(card);
  AuthenticatePicc(link, 0x00);
  ASSERT_EQ(link.Send(Hex("CA 020000 0F 02")), Hex("00"));
  ASSERT_EQ(link.Send(Hex("5A 020000")), Hex("00"));
  AuthenticatePicc(link, 0x00);
  // The four data bytes name the current key as entry 00 version 00 and the new key as entry 01
  // version 00. Changing a key other than the one authenticated with needs both, because the card
  // receives old XOR new.
  const Bytes other = Apdu(Hex("80 C4 01 00 04 00 00 01 00 00"));
  ASSERT_EQ(StatusWord(other), 0x9000);
  EXPECT_EQ(link.Send(Join({{0xC4, 0x01}, DataOf(other)})), Hex("00")) << "key 1 in the XOR form";
  // This replaces the key the card's session rests on, so it has to come after the change of key
  // 1.
  const Bytes own = Apdu(Hex("80 C4 00 00 04 00 00 01 00 00"));
  EXPECT_EQ(link.Send(Join({{0xC4, 0x00}, DataOf(own)})), Hex("00"));
  EXPECT_EQ(StatusOf(Hex("80 C4 00 00 04 00 00 01 00 00")), 0x9000) << "the SAM's session stays";
  const Bytes challenge = link.Send({0x0A, 0x01});
  EXPECT_EQ(StatusOf(Join({Hex("80 0A 00 00 0A 01 00"), Slice(challenge, 1, 8), {0x00}})), 0x90AF)
      << "entry 1 holds the card's new key 1";
}

TEST_F(SamTest, DataCiphersNeedACardSessionAndCanBeDisabled) {
  EXPECT_EQ(StatusOf(Hex("80 ED 00 00 01 AA")), 0x6985);
  EXPECT_EQ(StatusOf(Hex("80 D5 00 00 00")), 0x6985);
  EXPECT_EQ(StatusOf(Hex("80 DC 00 00 02 0100")), 0x6982);
  AuthenticateHost(0x00, 0x00, kZeroKey);
  // Accepted only after host authentication; the same command was refused just before it.
  EXPECT_EQ(StatusOf(Hex("80 DC 00 00 02 0100")), 0x9000);
  DesfireCard card({0x04, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06});
  CardLink link(card);
  AuthenticatePicc(link, 0x00);
  // The card session exists this time, as the MAC on the next line proves, so the refusal comes
  // from the disabled cipher.
  EXPECT_EQ(StatusOf(Hex("80 ED 00 00 01 AA")), 0x6985);
  EXPECT_EQ(StatusOf(Hex("80 7C 00 00 01 AA")), 0x9000) << "MACs stay";
}

TEST_F(SamTest, KeyUsageCounterLimitsAuthentications) {
  AuthenticateHost(0x00, 0x00, kZeroKey);
  // Sets counter 03 to a limit of 2, written low byte first as 02000000.
  EXPECT_EQ(StatusOf(Hex("80 CC 03 80 06 02000000 0000")), 0x9000);
  EXPECT_EQ(Apdu(Hex("80 6C 03 00 00")), Hex("02000000 00 00 00000000 9000"));
  // Ties entry 2 to counter 03; from here each completed authentication with that entry counts
  // once.
  sam_.State().KeyEntry(2)->kucNumber = 0x03;
  EXPECT_EQ(StatusOf(Hex("80 5A 00 00 03 000000")), 0x9000) << "ends the host session";
  EXPECT_EQ(StatusOf(Hex("80 CC 03 80 06 FFFFFFFF 0000")), 0x6982);
  AuthenticateHost(0x00, 0x02, kZeroKey);
  AuthenticateHost(0x00, 0x02, kZeroKey);
  // The limit already bites at step 1, before a challenge is given out. The refused attempt is not
  // counted, so the count stays at 2.
  EXPECT_EQ(StatusOf(Hex("80 A4 00 00 02 02 00 00")), 0x6985);
  EXPECT_EQ(Apdu(Hex("80 6C 03 00 00")), Hex("02000000 00 00 02000000 9000"));
}

}  // namespace
}  // namespace sim
