// The DESFire engine with the simulator's SAM and DESFire card over a real
// pseudo-terminal: activation, SAM modes 1 and 2, host authentication, key
// entries, change key through the SAM, logical channels and SAM markers.
#include <gtest/gtest.h>

#include "desfire_e2e_reader.h"

using readerlib::ByteString;

namespace {

using simtest::SimProcess;

// Has to equal the simulated SAM's UID: with a diversified key, host authentication passes only if
// both sides derive the key from the same seven bytes.
const ByteString kSamUid = Hex("04 53 41 4D 54 57 01");

struct Setup {
  const char* name;
  const char* reader;
  uint8_t protocol;
};

class DesfireSam : public ::testing::TestWithParam<Setup> {
 protected:
  ByteString Mode(uint8_t mode) { return card.Run(0, {mode}); }

  // SAM mode 1 or 2, then the card's application entered through the SAM
  // (card key 0 and SAM entry 0, version 0: all zero).
  void EnterWithSam(uint8_t mode, const ByteString& aid) {
    // A failed ASSERT leaves only this helper; the calling test goes on. The card level is entered
    // first because the application is created there. Selecting the new application drops the
    // authentication, so it is done again.
    ASSERT_EQ(Mode(mode), card.Encoded(0, {mode}));
    ASSERT_EQ(card.Run(9, Hex("000000")), card.Ok());
    ASSERT_EQ(card.Run(1, Hex("00 00 00 00")), card.Ok());
    if (aid != Hex("000000")) {
      ASSERT_EQ(card.Run(6, Join({aid, Hex("0F 02")})), card.Ok());
      ASSERT_EQ(card.Run(9, aid), card.Ok());
      ASSERT_EQ(card.Run(1, Hex("00 00 00 00")), card.Ok());
    }
  }

  // Members are built in the order of declaration, and the reader is built from the simulator, so
  // the simulator has to come first.
  SimProcess sim{{"--reader", GetParam().reader, "--card", "desfire", "--sam", "on"}};
  DesfireReader card{sim, GetParam().protocol};
};

INSTANTIATE_TEST_SUITE_P(Readers, DesfireSam,
                         ::testing::Values(Setup{"PolyvantBinary", "family=polyvant-1.1,protocol=binary,auto-start=off",
                                                 kProtocolBinary},
                                           Setup{"GemelAscii", "family=gemel-2.3,auto-start=off", kProtocolAscii}),
                         [](const auto& info) { return info.param.name; });

TEST_P(DesfireSam, ModesSwitchOnAndOff) {
  for (uint8_t mode : {uint8_t{1}, uint8_t{2}, uint8_t{3}}) {
    EXPECT_EQ(Mode(mode), card.Encoded(0, {mode}));
    EXPECT_TRUE(card.SamSucceeded(card.Run(54, {}))) << int(mode);
  }
  EXPECT_EQ(Mode(0), card.Encoded(0, {0x00}));
}

TEST_P(DesfireSam, ModeOneLetsTheSamProtectFilesAndValues) {
  EnterWithSam(1, Hex("0A0000"));
  ByteString data(70);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(3 * i);
  for (const char* settings : {"01 01 0000", "02 03 0000"}) {
    // Command 32 has to precede the create command: the input of command 15 holds only the file
    // size, 128 bytes here, so file number, setting and rights are the stored ones.
    ASSERT_EQ(card.Run(32, Hex(settings)), card.Ok());
    ASSERT_EQ(card.Run(15, Hex("800000")), card.Ok()) << settings;
    EXPECT_EQ(card.Run(23, Join({Hex("000000"), data})), card.Ok()) << settings;
    EXPECT_EQ(card.Run(21, Hex("000000 460000")), card.Ok(data)) << settings;
  }
  ASSERT_EQ(card.Run(32, Hex("03 03 0000")), card.Ok());
  ASSERT_EQ(card.Run(17, Hex("00000000 E8030000 0A000000 00")), card.Ok());
  EXPECT_EQ(card.Run(26, Hex("05000000")), card.Ok());
  // A credit takes effect only with this commit; after it 10 + 5 reads back as 0Fh = 15.
  EXPECT_EQ(card.Run(30, {}), card.Ok());
  EXPECT_EQ(card.Run(25, {}), card.Ok(Hex("0F000000")));
}

TEST_P(DesfireSam, ModeTwoEnciphersWithTheSessionKeyTheSamHandsOver) {
  EnterWithSam(2, Hex("0B0000"));
  const ByteString data = Hex("0102030405060708090A0B0C0D0E0F10111213");
  ASSERT_EQ(card.Run(32, Hex("01 03 0000")), card.Ok());
  ASSERT_EQ(card.Run(15, Hex("200000")), card.Ok());
  EXPECT_EQ(card.Run(23, Join({Hex("000000"), data})), card.Ok());
  EXPECT_EQ(card.Run(21, Hex("000000 130000")), card.Ok(data));
  // Key settings travel enciphered too, so this also needs the session key in the engine. 0Fh is
  // the value the application was created with.
  EXPECT_EQ(card.Run(2, {0x0F}), card.Ok());
}

// Host authentication with entry 0, a new key in entry 1, and the card's
// keys 1 and 0 changed to it through SAM Change Key PICC.
TEST_P(DesfireSam, ChangeKeyTakesTheNewKeyFromAKeyEntry) {
  ASSERT_EQ(Mode(2), card.Encoded(0, {0x02}));
  EXPECT_EQ(card.Run(55, Join({Hex("00 00 00"), kZeroKey})), card.Encoded(0, Hex("9000")));
  // Three 16-byte keys and 11 further bytes make 59. The last three bytes are the key versions; 00
  // belongs to the first key, so entry 1 version 0 means kTripleKey in the key changes.
  const ByteString entry = Join({kTripleKey, kZeroKey, kZeroKey, Hex("000000 00 00 00 FF 07 00 01 02")});
  ASSERT_EQ(entry.size(), 59u);
  EXPECT_EQ(card.Run(49, Join({Hex("00 01 FF"), entry})), card.Encoded(0, Hex("9000")));

  // This activates the SAM anew, so the entry just written has to outlast a reset.
  EnterWithSam(2, Hex("0C0000"));
  // Key 1 in the XOR form, then key 0, the session's own, which ends the session.
  EXPECT_EQ(card.Run(4, Hex("01 01 00 00 01 00")), card.Ok());
  EXPECT_EQ(card.Run(4, Hex("00 00 00 00 01 00")), card.Ok());
  EXPECT_EQ(card.Run(4, Hex("01 01 00 00 01 00")), card.Encoded('D', {0xAE}));
  // With the SAM off, command 1 takes a card key number and the key itself, so success shows that
  // both card keys now equal kTripleKey.
  ASSERT_EQ(Mode(0), card.Encoded(0, {0x00}));
  EXPECT_EQ(card.Run(1, Join({{0x00}, kTripleKey})), card.Ok());
  EXPECT_EQ(card.Run(1, Join({{0x01}, kTripleKey})), card.Ok());
}

TEST_P(DesfireSam, HostAuthenticationWithTheSamsUid) {
  ASSERT_EQ(Mode(3), card.Encoded(0, {0x03}));
  EXPECT_EQ(card.Run(55, Join({Hex("01 00 00"), kZeroKey, kSamUid})), card.Encoded(0, Hex("9000")));
  ByteString otherUid = kSamUid;
  otherUid[6] ^= 0x01;
  const ByteString refused = card.Run(55, Join({Hex("01 00 00"), kZeroKey, otherUid}));
  ASSERT_FALSE(refused.empty());
  // Only the marker is compared, which leaves open the status the SAM refuses with.
  EXPECT_EQ(refused[0], 'S');
}

TEST_P(DesfireSam, LogicalChannelsKeepTheirOwnBlockSequence) {
  ASSERT_EQ(Mode(3), card.Encoded(0, {0x03}));
  const ByteString version = card.Run(54, {});
  ASSERT_TRUE(card.SamSucceeded(version));
  EXPECT_EQ(card.Run(66, {0x01}), card.Encoded(0, {0x01}));
  EXPECT_EQ(card.Run(54, {}), version);
  EXPECT_EQ(card.Run(54, {}), version);
  // Channel 7 is not taken: the answer names channel 0, which then has to go on from its own last
  // block number for the next command to succeed.
  EXPECT_EQ(card.Run(66, {0x07}), card.Encoded(0, {0x00}));
  EXPECT_EQ(card.Run(54, {}), version);
}

TEST_P(DesfireSam, SamStatusAndSamFormMarkers) {
  ASSERT_EQ(Mode(3), card.Encoded(0, {0x03}));
  const ByteString notFound = card.Run(50, {0xC8});
  ASSERT_EQ(notFound.size(), card.Encoded('S', Hex("6A82")).size());
  EXPECT_EQ(notFound[0], 'S');
  // Four bytes are the form of command 1 that names a SAM key entry. Mode 3 does not accept it,
  // although the SAM is running.
  EXPECT_EQ(card.Run(1, Hex("00 00 00 00")), card.Encoded('O'));
  EXPECT_EQ(card.Run(63, Hex("E70000 0000000000000000")), card.Encoded('R'));
}

TEST(DesfireSamSlot, EmptySlotAndSpecificModeSam) {
  SimProcess empty({"--reader", "family=polyvant-1.1,auto-start=off", "--sam", "off"});
  DesfireReader withoutSam(empty, kProtocolAscii);
  EXPECT_EQ(withoutSam.Run(0, {0x01}), withoutSam.Encoded('F'));

  SimProcess fixed({"--reader", "family=gemel-2.3,protocol=binary,auto-start=off", "--sam", "on:speed=18"});
  DesfireReader gemel(fixed, kProtocolBinary);
  // The factor has to be set before the activation, which is where the speed is negotiated; the
  // simulated SAM is configured for the same 18h.
  EXPECT_EQ(gemel.Run(67, {0x18}), gemel.Encoded(0, {0x18}));
  EXPECT_EQ(gemel.Run(0, {0x01}), gemel.Encoded(0, {0x01}));
  EXPECT_TRUE(gemel.SamSucceeded(gemel.Run(54, {})));
}

}  // namespace
