// SAM frames, T=1 blocks, logical channels, activation with the answer to
// reset, host authentication and the SAM's key commands.
#include <gtest/gtest.h>

#include <deque>

#include "readerlib/internal/answer_to_reset.h"
#include "readerlib/internal/crc16a.h"
#include "desfire_test_bench.h"

using readerlib::AnswerToReset;
using readerlib::AppendCrc16A;
using readerlib::ByteString;
using readerlib::DesfireEngineState;
using readerlib::EngineState;
using readerlib::ParseAnswerToReset;
using readerlib::SamMode;
using readerlib::Session;

namespace {

// Connects the engine to a fake SAM that records what it receives and answers by instruction code.
// The tests run in both host protocols, while the expected frames to the SAM are the same for
// both.
class DesfireSam : public ::testing::TestWithParam<uint8_t> {
 protected:
  DesfireSam() {
    // The lambda holds its own shared pointer. The fixture's sam is destroyed before bench, so
    // this copy keeps the fake alive for as long as the bench could call it.
    bench.sam = [sam = sam](const ByteString& frame) { return (*sam)(frame); };
    sam->instructions[0x60] = [](const ByteString&) { return FakeSam::Response{Hex("0401")}; };
  }

  DesfireBench bench{GetParam()};
  std::shared_ptr<FakeSam> sam = std::make_shared<FakeSam>();
};

INSTANTIATE_TEST_SUITE_P(BothProtocols, DesfireSam, ::testing::Values(kAscii, kBinary),
                         [](const auto& info) { return info.param == kAscii ? "Ascii" : "Binary"; });

TEST_P(DesfireSam, ApduTravelsInAnIBlockWithAlternatingSendSequence) {
  EXPECT_EQ(bench.Run(54, {}), bench.Reply(Hex("0401 9000")));
  EXPECT_EQ(bench.Run(54, {}), bench.Reply(Hex("0401 9000")));
  ASSERT_EQ(sam->frames.size(), 2u);
  // 09 counts the block behind the first four bytes. The block is NAD 00, PCB 00, LEN 05, five
  // APDU bytes and the LRC, the XOR of the bytes before it: 05 ^ 80 ^ 60 = E5. In the second frame
  // the PCB is 40, which turns the LRC into A5.
  EXPECT_EQ(sam->frames[0], Hex("09 08 10 86 00 00 05 80 60 00 00 00 E5"));
  EXPECT_EQ(sam->frames[1], Hex("09 08 10 86 00 40 05 80 60 00 00 00 A5"));
}

TEST_P(DesfireSam, LogicalChannelGoesIntoTheClassByteWithItsOwnSequence) {
  bench.Run(54, {});
  bench.Run(66, {0x02});
  bench.Run(54, {});
  bench.Run(66, {0x00});
  bench.Run(54, {});
  // Class 80 on channel 2 becomes 82. Channel 2 starts at PCB 00 although channel 0 has already
  // sent a block, and channel 0 then goes on with 40.
  EXPECT_EQ(sam->apdus[1][0], 0x82);
  EXPECT_EQ(sam->pcbs, (std::vector<uint8_t>{0x00, 0x00, 0x40}));
  EXPECT_EQ(sam->apdus[2][0], 0x80);
}

TEST_P(DesfireSam, ApdusAreShapedFromTheInput) {
  struct Case {
    uint8_t command;
    const char* input;
    const char* apdu;
  };
  // For some commands a leading mode byte decides how much input is sent. In 59, mode 00 drops the
  // last eight bytes and mode 01 sends them: 2 + 8 + 8 = 18 = 12h. In 53, mode 06 sends the UID
  // behind 88h: 4 + 1 + 7 = 0Ch. In 51, mode 00 accepts a UID but leaves it out.
  const Case cases[] = {
      {48, "1234", "80 DC 00 00 02 1234"},
      {50, "05", "80 64 05 00 00"},
      {51, "00 07 01 112233445566", "80 CC 07 01 06 112233445566"},
      {51, "00 07 01 112233445566 04112233445566", "80 CC 07 01 06 112233445566"},
      {52, "07", "80 6C 07 00 00"},
      {53, "00 01 02 03 04", "80 C4 00 00 04 01020304 00"},
      {53, "06 01 02 03 04 04112233445566", "80 C4 06 00 0C 01020304 88 04112233445566 00"},
      {56, "A1A2A3", "80 5A 00 00 03 A1A2A3"},
      {57, "", "80 D5 00 00 00"},
      {58, "0102030405060708", "80 71 00 00 08 0102030405060708"},
      {59, "00 02 03 1122334455667788", "80 0A 00 00 0A 02 03 1122334455667788 00"},
      {59, "00 02 03 1122334455667788 AABBCCDDEEFF0011", "80 0A 00 00 0A 02 03 1122334455667788 00"},
      {59, "01 02 03 1122334455667788 AABBCCDDEEFF0011", "80 0A 01 00 12 02 03 1122334455667788 AABBCCDDEEFF0011 00"},
      {60, "0102030405060708", "80 0A 00 00 08 0102030405060708"},
      {61, "0102 AABBCCDD", "80 5C 00 00 06 0102 AABBCCDD"},
      {62, "010203", "80 7C 00 00 03 010203"},
      {63, "080000 0102030405060708", "80 DD 00 00 0B 080000 0102030405060708 00"},
      {64, "01", "80 ED 00 00 01 01"},
  };
  for (const Case& c : cases) {
    sam->apdus.clear();
    bench.Run(c.command, Hex(c.input));
    ASSERT_EQ(sam->apdus.size(), 1u) << int(c.command);
    EXPECT_EQ(sam->apdus[0], Hex(c.apdu)) << int(c.command) << " " << c.input;
  }
}

TEST_P(DesfireSam, AuthenticatePicc1AnswersItsCryptogramWithStatus90Af) {
  // 90AF means that a further step follows, so it is passed on with its data as a normal reply and
  // not as an 'S' error.
  sam->instructions[0x0A] = [](const ByteString&) { return FakeSam::Response{ByteString(16, 0x5A), 0x90AF}; };
  EXPECT_EQ(bench.Run(59, Hex("00 02 03 1122334455667788")), bench.Reply(Join({ByteString(16, 0x5A), Hex("90AF")})));
}

TEST_P(DesfireSam, SamRepliesAreCheckedBeforeUse) {
  struct Case {
    std::optional<Answer> reply;
    char marker;
  };
  // Some replies are right in all but one point. 00 00 05 90 00 95 has a matching LRC, 05 ^ 90 =
  // 95, but claims five bytes where two are present. The block around 90 is well formed and only
  // too short for a status word.
  const Case cases[] = {
      {std::nullopt, 'T'},
      {Answer(Hex("00 00 01 90")), 'F'},        // shorter than a block
      {Answer(Hex("00 00 02 90 00 93")), 'C'},  // wrong LRC
      {Answer(Hex("00 00 05 90 00 95")), 'F'},  // LEN beyond the block
      {Answer(SamBlock(Hex("90"))), 'F'},       // no status word
      {Answer::Letter('N'), 'F'},
  };
  for (const Case& c : cases) {
    bench.sam = [&](const ByteString&) { return c.reply; };
    EXPECT_EQ(bench.Run(54, {}), bench.Marker(c.marker)) << c.marker;
  }
  bench.sam = [](const ByteString&) -> std::optional<Answer> { return SamBlock(Hex("6A82")); };
  EXPECT_EQ(bench.Run(54, {}), bench.Encoded('S', Hex("6A82")));
}

TEST(AnswerToReset, InterfaceBytesDecideTheMode) {
  struct Case {
    const char* atr;
    bool valid;
    bool specific;
    bool specificT1At86;
  };
  // T0 = 95 announces TA1, TD1 and five historical bytes. TA1 = 86 is the speed, and TD1 = 91
  // announces TA2 and TD2. The presence of TA2 makes the mode specific, and its low nibble names
  // the protocol: 81 is T=1, 80 is T=0. TD1 = 81 announces no TA2, so the mode stays negotiable.
  // The closing 00 is not the XOR of the bytes before it, so valid speaks of the structure and not
  // of the checksum.
  const Case cases[] = {
      {"3B 95 86 91 81 31 FE 45 0102030405 00", true, true, true},   // specific mode, T=1, TA1 86h
      {"3B 95 96 91 81 31 FE 45 0102030405 00", true, true, false},  // specific mode at another speed
      {"3B 95 86 91 80 31 FE 45 0102030405 00", true, true, false},  // specific mode, T=0
      {"3F 95 86 91 81 31 FE 45 0102030405 00", true, true, true},   // inverse convention
      {"3B 95 86 81 31 FE 45 0102030405 00", true, false, false},    // negotiable mode
      {"3B 00", true, false, false},
      {"3B F0 12", false, false, false},     // interface bytes missing
      {"3B 95 86 91", false, false, false},  // TD1 announces TA2 and TD2 that never come
      {"3C 95 86 91 81 31 FE 45", false, false, false},
      {"", false, false, false},
  };
  for (const Case& c : cases) {
    const AnswerToReset atr = ParseAnswerToReset(Hex(c.atr));
    EXPECT_EQ(atr.valid, c.valid) << c.atr;
    // SpecificMode is read together with valid, so its value on a broken answer is left open;
    // SpecificT1At has to be false there by itself.
    EXPECT_EQ(atr.SpecificMode() && atr.valid, c.specific) << c.atr;
    EXPECT_EQ(atr.SpecificT1At(0x86), c.specificT1At86) << c.atr;
  }
  EXPECT_EQ(ParseAnswerToReset(Hex("3B 95 86 81 31 FE 45")).ta1, 0x86);
}

// A SAM slot that answers activation, switching off, PPS and the S-block.
struct ActivationSam {
  std::deque<std::optional<Answer>> resets;  // answers to the activations in turn
  bool echoPps = true;
  ByteString sBlockAnswer = Hex("00 E1 01 FE 1E");
  std::vector<ByteString> frames;

  std::optional<Answer> operator()(const ByteString& frame) {
    frames.push_back(frame);
    if (frame[1] == 0x02) return Answer(Hex("00"));
    if (frame[1] == 0x09) {
      auto answer = resets.front();
      // The last answer stays in the queue and is given again, so one entry serves a SAM that
      // answers the same way twice. An activation needs at least one entry, because front() on an
      // empty deque is undefined.
      if (resets.size() > 1) resets.pop_front();
      return answer;
    }
    // Byte 3 is the speed. The PPS still goes out at 11, while the S-block carries the new speed.
    // A SAM agrees to a PPS by repeating it, so an answer with other bytes counts as a refusal.
    if (frame[3] == 0x11) return Answer(echoPps ? Slice(frame, 4, 4) : Hex("FF 11 84 7A"));
    return Answer(sBlockAnswer);
  }
};

constexpr const char* kSpecificAt86 = "3B 95 86 91 81 31 FE 45 0102030405 00";
constexpr const char* kSpecificAt96 = "3B 95 96 91 81 31 FE 45 0102030405 00";
constexpr const char* kNegotiable = "3B 95 86 81 31 FE 45 0102030405 00";
const char* const kOff = "00 02 00 00";
const char* const kActivate = "00 09 10 11";
// The check byte of the PPS is FF ^ 11 ^ 86 = 68. In the S-block that follows, C1 asks for an
// information field size of FEh = 254, with the LRC C1 ^ 01 ^ FE = 3E; the SAM agrees with E1 in
// place of C1.
const char* const kPps86 = "04 08 10 11 FF 11 86 68";
const char* const kSBlock86 = "05 08 10 86 00 C1 01 FE 3E";

TEST_P(DesfireSam, ActivationNegotiatesOnlyWhatTheAnswerToResetRequires) {
  struct Case {
    const char* name;
    std::vector<const char*> atrs;
    std::vector<const char*> frames;
  };
  // Specific mode at the wanted speed leaves nothing to negotiate. A short answer or another
  // specific speed costs one switch-off and a second activation; after that the PPS is sent even
  // if the SAM still answers with 96. Whole frame lists are compared, so a surplus frame fails
  // too.
  const Case cases[] = {
      {"specific T=1 at the speed", {kSpecificAt86}, {kActivate, kSBlock86}},
      {"negotiable", {kNegotiable}, {kActivate, kPps86, kSBlock86}},
      {"short answer: once more", {"3B 00", kNegotiable}, {kActivate, kOff, kActivate, kPps86, kSBlock86}},
      {"specific at another speed: once more, then PPS",
       {kSpecificAt96},
       {kActivate, kOff, kActivate, kPps86, kSBlock86}},
  };
  for (const Case& c : cases) {
    EngineState() = DesfireEngineState{};
    // The slot is shared because the lambda is copied into the bench; a slot held by value would
    // record its frames in a copy the test cannot see.
    auto slot = std::make_shared<ActivationSam>();
    for (const char* atr : c.atrs) slot->resets.push_back(Answer(Hex(atr)));
    bench.sam = [slot](const ByteString& frame) { return (*slot)(frame); };
    EXPECT_EQ(bench.Run(0, {0x02}), bench.Reply({0x02})) << c.name;
    std::vector<ByteString> expected;
    for (const char* frame : c.frames) expected.push_back(Hex(frame));
    EXPECT_EQ(slot->frames, expected) << c.name;
    EXPECT_EQ(EngineState().Current().samMode, SamMode::kKeyStore) << c.name;
  }
}

TEST_P(DesfireSam, FailedActivationLeavesTheSamOff) {
  struct Case {
    const char* name;
    std::optional<Answer> reset;
    bool echoPps;
    ByteString sBlockAnswer;
    char marker;
  };
  // The S-blocks 00 C1 01 FE 3E and 00 E1 02 FE 00 1D both have a matching LRC. The first fails
  // because it is a request and not a response, the second because of its length of two.
  const Case cases[] = {
      {"no answer", std::nullopt, true, Hex("00 E1 01 FE 1E"), 'T'},
      {"SAM did not start", Answer::Letter('N'), true, Hex("00 E1 01 FE 1E"), 'F'},
      {"card error letter", Answer::Letter('C'), true, Hex("00 E1 01 FE 1E"), 'F'},
      {"PPS not confirmed", Answer(Hex(kNegotiable)), false, Hex("00 E1 01 FE 1E"), 'F'},
      {"S-block of another kind", Answer(Hex(kSpecificAt86)), true, Hex("00 C1 01 FE 3E"), 'F'},
      {"S-block with a wrong LRC", Answer(Hex(kSpecificAt86)), true, Hex("00 E1 01 FE 1F"), 'C'},
      {"S-block too long", Answer(Hex(kSpecificAt86)), true, Hex("00 E1 02 FE 00 1D"), '?'},
  };
  for (const Case& c : cases) {
    EngineState() = DesfireEngineState{};
    auto slot = std::make_shared<ActivationSam>();
    slot->resets.push_back(c.reset);
    slot->echoPps = c.echoPps;
    slot->sBlockAnswer = c.sBlockAnswer;
    bench.sam = [slot](const ByteString& frame) { return (*slot)(frame); };
    EXPECT_EQ(bench.Run(0, {0x01}), bench.Marker(c.marker)) << c.name;
    EXPECT_EQ(EngineState().Current().samMode, SamMode::kOff) << c.name;
  }
}

TEST_P(DesfireSam, TransmissionFactorReplacesTheSpeedOfAGemelReader) {
  DesfireBench gemel(GetParam(), "Gemel 2.30");
  auto slot = std::make_shared<ActivationSam>();
  slot->resets.push_back(Answer(Hex(kNegotiable)));
  gemel.sam = [slot](const ByteString& frame) { return (*slot)(frame); };
  EXPECT_EQ(gemel.Run(67, {0x18}), gemel.Reply({0x18}));
  EXPECT_EQ(gemel.Run(0, {0x03}), gemel.Reply({0x03}));
  ASSERT_EQ(slot->frames.size(), 3u);
  // Factor 18h replaces the reader's own speed in the PPS, in its check byte, FF ^ 11 ^ 18 = F6,
  // and as the speed of the S-block. With the state cleared the PPS asks for 84 again, with check
  // byte 6A.
  EXPECT_EQ(slot->frames[1], Hex("04 08 10 11 FF 11 18 F6"));
  EXPECT_EQ(slot->frames[2], Hex("05 08 10 18 00 C1 01 FE 3E"));
  EXPECT_EQ(EngineState().speedByte, 0x18);

  EngineState() = DesfireEngineState{};
  slot->frames.clear();
  slot->resets = {Answer(Hex(kNegotiable))};
  gemel.Run(0, {0x03});
  EXPECT_EQ(slot->frames.at(1), Hex("04 08 10 11 FF 11 84 6A"));
}

TEST_P(DesfireSam, ModeZeroSwitchesTheSamOff) {
  auto slot = std::make_shared<ActivationSam>();
  bench.sam = [slot](const ByteString& frame) { return (*slot)(frame); };
  EngineState().Current().samMode = SamMode::kFullCrypto;
  EXPECT_EQ(bench.Run(0, {0x00}), bench.Reply({0x00}));
  EXPECT_EQ(slot->frames, std::vector<ByteString>{Hex(kOff)});
  EXPECT_EQ(EngineState().Current().samMode, SamMode::kOff);
  // Without a handler nothing answers, so even switching off is reported as 'T'.
  bench.sam = nullptr;
  EXPECT_EQ(bench.Run(0, {0x00}), bench.Marker('T'));
}

TEST_P(DesfireSam, ActivationRestartsTheBlockSequence) {
  bench.Run(54, {});
  auto slot = std::make_shared<ActivationSam>();
  slot->resets.push_back(Answer(Hex(kSpecificAt86)));
  bench.sam = [slot](const ByteString& frame) { return (*slot)(frame); };
  bench.Run(0, {0x01});
  // The block sent before the activation moved the sequence on to 40. A SAM fresh from reset
  // counts from 0, so a kept value would be out of step.
  EXPECT_EQ(EngineState().Current().blockToggle, 0x00);
}

// The SAM's side of the host authentication under a 16-byte key.
struct HostAuthenticatingSam {
  ByteString key;
  ByteString rndB = Hex("0F1E2D3C4B5A6978");
  ByteString rndA;
  bool answerWrongRndA = false;

  FakeSam::Response operator()(const ByteString& apdu) {
    // Both steps arrive as instruction A4. A P1 other than 0 or a length of 2 marks the first,
    // which is answered with the enciphered RndB; the second has P1 00 and 16 bytes.
    if (apdu[2] != 0x00 || apdu[4] == 0x02) return {EncryptEcb(key, rndB), 0x90AF};
    const ByteString data = ApduData(apdu);
    rndA = DecryptEcb(key, Slice(data, 0, 8));
    // The 16 bytes are CBC over RndA and the rotated RndB with a zero start vector: the first
    // block deciphers straight to RndA, the second needs an XOR with the first cryptogram block.
    const ByteString rotatedB = Xor(DecryptEcb(key, Slice(data, 8, 8)), Slice(data, 0, 8));
    if (rotatedB != RotatedLeft(rndB)) return {{}, 0x6300};
    ByteString rotatedA = RotatedLeft(rndA);
    if (answerWrongRndA) rotatedA[7] ^= 0x01;
    return {EncryptEcb(key, rotatedA), 0x9000};
  }
};

TEST_P(DesfireSam, HostAuthenticationWithPlainAndDiversifiedKeys) {
  const ByteString key = Hex("000102030405060708090A0B0C0D0E0F");
  const ByteString uid = Hex("04A1B2C3D4E5F6");
  // C1 = E(K1st XOR D), C2 = E(K2nd XOR C1) under K, D = 88h + UID.
  const ByteString c1 = EncryptEcb(key, Xor(Slice(key, 0, 8), Join({{0x88}, uid})));
  const ByteString diversified = Join({c1, EncryptEcb(key, Xor(Slice(key, 8, 8), c1))});
  struct Case {
    uint8_t authMode;
    ByteString samKey;
    ByteString input;
  };
  // In the second case the SAM holds the diversified key while the input carries the base key and
  // the UID, so it passes only if the engine derives the same key.
  for (const Case& c : {Case{0x00, key, Join({{0x00, 0x10, 0x01}, key})},
                        Case{0x01, diversified, Join({{0x01, 0x10, 0x01}, key, uid})}}) {
    auto hostSam = std::make_shared<HostAuthenticatingSam>();
    hostSam->key = c.samKey;
    sam->apdus.clear();
    sam->instructions[0xA4] = [hostSam](const ByteString& apdu) { return (*hostSam)(apdu); };
    EXPECT_EQ(bench.Run(55, c.input), bench.Reply(Hex("9000"))) << int(c.authMode);
    ASSERT_EQ(sam->apdus.size(), 2u);
    EXPECT_EQ(sam->apdus[0], Join({{0x80, 0xA4, c.authMode}, Hex("00 02 10 01 00")}));
    EXPECT_EQ(Slice(sam->apdus[1], 0, 5), Hex("80 A4 00 00 10"));
    const Session& host = EngineState().Current().host;
    EXPECT_TRUE(host.authenticated);
    // The session key mixes the halves: RndA 0 to 3, RndB 0 to 3, RndA 4 to 7, RndB 4 to 7. The
    // engine picks RndA, so the test takes it from what the SAM deciphered.
    EXPECT_EQ(ByteString(host.key.begin(), host.key.end()),
              Join({Slice(hostSam->rndA, 0, 4), Slice(hostSam->rndB, 0, 4), Slice(hostSam->rndA, 4, 4),
                    Slice(hostSam->rndB, 4, 4)}));

    // A wrong RndA means the SAM has not proved that it knows the key. The session from the run
    // before must not survive this.
    hostSam->answerWrongRndA = true;
    EXPECT_EQ(bench.Run(55, c.input), bench.Marker('X'));
    EXPECT_FALSE(EngineState().Current().host.authenticated);
  }
  sam->instructions[0xA4] = [](const ByteString&) { return FakeSam::Response{{}, 0x6982}; };
  EXPECT_EQ(bench.Run(55, Join({{0x00, 0x10, 0x01}, key})), bench.Encoded('S', Hex("6982")));
  EXPECT_EQ(bench.Run(55, Join({{0x01, 0x10, 0x01}, key})), bench.Marker('?'));
}

TEST_P(DesfireSam, KeyEntryIsEncipheredWithTheHostSessionKeyAfterHostAuthentication) {
  ByteString entry(59);
  for (size_t i = 0; i < entry.size(); ++i) entry[i] = static_cast<uint8_t>(i * 3);
  // 59 bytes and 2 of CRC are filled with three zeros to 64 = 40h. Without a host session this
  // block goes in clear, with one it is CBC-enciphered, and FE as the first input byte sends it in
  // clear in spite of the session.
  ByteString block = entry;
  AppendCrc16A(block, entry);
  block.resize(64, 0);

  sam->instructions[0xC1] = [](const ByteString&) { return FakeSam::Response{}; };
  EXPECT_EQ(bench.Run(49, Join({{0x00, 0x05, 0x01}, entry})), bench.Reply(Hex("9000")));
  EXPECT_EQ(sam->apdus.back(), Join({Hex("80 C1 05 01 40"), block}));

  const ByteString sessionKey = Hex("1122334455667788 99AABBCCDDEEFF00");
  Session& host = EngineState().Current().host;
  host = Session{true, false, {}, 0};
  std::copy(sessionKey.begin(), sessionKey.end(), host.key.begin());
  bench.Run(49, Join({{0x00, 0x05, 0x01}, entry}));
  EXPECT_EQ(ApduData(sam->apdus.back()), EncryptCbc(sessionKey, block));
  bench.Run(49, Join({{0xFE, 0x05, 0x01}, entry}));
  EXPECT_EQ(ApduData(sam->apdus.back()), block);
}

// SAM mode 1: the SAM computes and checks the protected card data.
TEST_P(DesfireSam, FullCryptoModeLetsTheSamProtectTheCardData) {
  // The card session gets no key here, because in this mode the SAM does the cryptography. For ED
  // and 7C the engine hands over the bare data, without CRC or padding, and puts the result into
  // the card frame behind the header.
  EngineState().Current().samMode = SamMode::kFullCrypto;
  EngineState().Current().card.authenticated = true;
  const ByteString cryptogram = Hex("C0C1C2C3C4C5C6C7 C8C9CACBCCCDCECF");
  sam->instructions[0xED] = [&](const ByteString&) { return FakeSam::Response{cryptogram}; };
  sam->instructions[0x5C] = [](const ByteString&) { return FakeSam::Response{}; };
  sam->instructions[0xDD] = [](const ByteString&) { return FakeSam::Response{Hex("0102030405")}; };
  sam->instructions[0x7C] = [](const ByteString&) { return FakeSam::Response{Hex("A1A2A3A4")}; };
  bench.card = [](const ByteString& frame) -> std::optional<Answer> {
    return CardAnswer(frame, 0x00, frame[3] == 0xBD ? Hex("0102030405 D1D2D3D4") : ByteString{});
  };
  bench.Run(32, Hex("01 03 0000"));
  EXPECT_EQ(bench.Run(23, Hex("000000 0102030405")), bench.Reply({0x00}));
  EXPECT_EQ(sam->apdus.back(), Hex("80 ED 00 00 05 0102030405"));
  EXPECT_EQ(Slice(bench.cardFrames.back(), 11, 16), cryptogram);

  bench.Run(32, Hex("01 01 0000"));
  EXPECT_EQ(bench.Run(23, Hex("000000 0102030405")), bench.Reply({0x00}));
  EXPECT_EQ(sam->apdus.back(), Hex("80 7C 00 00 05 0102030405"));
  EXPECT_EQ(Slice(bench.cardFrames.back(), 11, 9), Hex("0102030405 A1A2A3A4"));

  EXPECT_EQ(bench.Run(21, Hex("000000 050000")), bench.Reply(Hex("00 0102030405")));
  EXPECT_EQ(sam->apdus.back(), Hex("80 5C 00 00 09 0102030405 D1D2D3D4"));
  sam->instructions[0x5C] = [](const ByteString&) { return FakeSam::Response{{}, 0x6988}; };
  EXPECT_EQ(bench.Run(21, Hex("000000 050000")), bench.Encoded('S', Hex("6988")));

  bench.Run(32, Hex("01 03 0000"));
  EXPECT_EQ(bench.Run(21, Hex("000000 050000")), bench.Reply(Hex("00 0102030405")));
  // To decipher, the SAM gets the wanted length in front of the card's bytes: 3 + 9 = 12 = 0Ch.
  // The card's answer is passed on as it came, and the reply holds what the SAM returns.
  EXPECT_EQ(sam->apdus.back(), Hex("80 DD 00 00 0C 050000 0102030405 D1D2D3D4 00"));
}

TEST_P(DesfireSam, ChangeKeyInSamModesTakesTheCryptogramFromTheSam) {
  EngineState().Current().samMode = SamMode::kKeyStore;
  const ByteString cryptogram(24, 0x3C);
  sam->instructions[0xC4] = [&](const ByteString&) { return FakeSam::Response{cryptogram}; };
  bench.card = [](const ByteString& frame) -> std::optional<Answer> { return CardAnswer(frame, 0x00); };
  EXPECT_EQ(bench.Run(4, Hex("02 00 10 01 11 02")), bench.Reply({0x00}));
  EXPECT_EQ(sam->apdus.back(), Hex("80 C4 00 00 04 10 01 11 02 00"));
  EXPECT_EQ(bench.cardFrames.back(), Join({Hex("1B 0F 02 C4 02"), cryptogram}));

  // A key change needs 24 bytes of cryptogram, so eight from the SAM are refused. The 34-byte
  // input with key number, settings, new key and old key is the form without a SAM and does not
  // fit this mode.
  sam->instructions[0xC4] = [](const ByteString&) { return FakeSam::Response{ByteString(8, 0)}; };
  EXPECT_EQ(bench.Run(4, Hex("02 00 10 01 11 02")), bench.Marker('F'));
  EXPECT_EQ(bench.Run(4, ByteString(34, 0)), bench.Marker('?'));
}

}  // namespace
