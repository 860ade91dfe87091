// The DESFire engine against the simulator's DESFire card over a real
// pseudo-terminal: authentication, keys, protected files, values,
// continuation frames and the markers a card or reader causes.
#include <gtest/gtest.h>

#include <string>

#include "desfire_e2e_reader.h"

using readerlib::ByteString;

namespace {

using simtest::SimProcess;

struct Setup {
  const char* name;
  const char* reader;
  // Must match the protocol of the simulated reader, since DesfireReader encodes and decodes its
  // buffers by it.
  uint8_t protocol;
};

class DesfireCard : public ::testing::TestWithParam<Setup> {
 protected:
  // Declared before the reader, which opens the simulator's port in its constructor; on
  // destruction the port is closed before the simulator goes.
  SimProcess sim{{"--reader", GetParam().reader, "--card", "desfire"}};
  DesfireReader card{sim, GetParam().protocol};
};

INSTANTIATE_TEST_SUITE_P(Readers, DesfireCard,
                         ::testing::Values(Setup{"PolyvantAscii", "family=polyvant-1.1,auto-start=off", kProtocolAscii},
                                           Setup{"GemelBinary", "family=gemel-2.3,protocol=binary,auto-start=off",
                                                 kProtocolBinary}),
                         [](const auto& info) { return info.param.name; });

TEST_P(DesfireCard, AuthenticatesWithDesAndTripleDesKeys) {
  card.EnterNewApplication(Hex("010000"));
  // After the key number and the 0F byte comes the new key, then the one it replaces.
  ASSERT_EQ(card.Run(4, Join({{0x00, 0x0F}, kTripleKey, kZeroKey})), card.Ok());
  EXPECT_EQ(card.Run(1, Join({{0x00}, kTripleKey})), card.Ok());
  EXPECT_EQ(card.Run(1, Join({{0x00}, kZeroKey})), card.Encoded('D', {0xAE}));

  // Selects and authenticates anew, now with the triple key: the last attempt above was refused,
  // and changing a key needs a session.
  card.Enter(Hex("010000"), kTripleKey);
  ASSERT_EQ(card.Run(4, Join({{0x00, 0x0F}, kDesKey, kTripleKey})), card.Ok());
  EXPECT_EQ(card.Run(1, Join({{0x00}, kDesKey})), card.Ok());
}

TEST_P(DesfireCard, ChangesAnotherKeyThanTheAuthenticatedOne) {
  card.EnterNewApplication(Hex("020000"));
  // The session is with key 0 while key 1 changes, so the old value of key 1 is part of the input.
  ASSERT_EQ(card.Run(4, Join({{0x01, 0x0F}, kTripleKey, kZeroKey})), card.Ok());
  EXPECT_EQ(card.Run(1, Join({{0x01}, kTripleKey})), card.Ok());
  EXPECT_EQ(card.Run(1, Join({{0x01}, kZeroKey})), card.Encoded('D', {0xAE}));
}

TEST_P(DesfireCard, MacedAndEncipheredFilesAreWrittenAndReadBack) {
  card.EnterNewApplication(Hex("030000"));
  ByteString data(100);
  // Each of the 100 bytes is different, so lost, repeated or swapped blocks would show.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0xA0 ^ i);
  struct File {
    const char* settings;
    size_t length;
  };
  // The second settings byte is the mode: 01 MACed, 03 enciphered. The 100-byte file is too long
  // for a single frame, so it also covers chaining.
  for (const File& file : {File{"01 01 0000", 40}, File{"02 03 0000", 100}}) {
    ASSERT_EQ(card.Run(32, Hex(file.settings)), card.Ok());
    // The size is sent low byte first: 800000 is 128 bytes, enough for both lengths.
    ASSERT_EQ(card.Run(15, Hex("800000")), card.Ok()) << file.settings;
    const ByteString written = Slice(data, 0, file.length);
    EXPECT_EQ(card.Run(23, Join({Hex("000000"), written})), card.Ok()) << file.settings;
    // Looks for the plain data inside the card, because reading back alone would not show what was
    // stored.
    EXPECT_NE(sim.control("card desfire-dump").find(HexOf(written)), std::string::npos) << file.settings;
    ByteString length{static_cast<uint8_t>(file.length), 0x00, 0x00};
    EXPECT_EQ(card.Run(21, Join({Hex("000000"), length})), card.Ok(written)) << file.settings;
  }
}

TEST_P(DesfireCard, ValueCreditAndDebitTakeEffectOnCommit) {
  card.EnterNewApplication(Hex("040000"));
  for (const char* settings : {"03 00 0000", "04 01 0000", "05 03 0000"}) {
    ASSERT_EQ(card.Run(32, Hex(settings)), card.Ok());
    // Limits 0 and 1000 (E8030000, low byte first) and a starting value of 100 (64000000).
    ASSERT_EQ(card.Run(17, Hex("00000000 E8030000 64000000 00")), card.Ok()) << settings;
    // Credits 50. The value still reads 100 until command 30 commits it, then 150 (96h).
    EXPECT_EQ(card.Run(26, Hex("32000000")), card.Ok()) << settings;
    EXPECT_EQ(card.Run(25, {}), card.Ok(Hex("64000000"))) << settings;
    EXPECT_EQ(card.Run(30, {}), card.Ok());
    EXPECT_EQ(card.Run(25, {}), card.Ok(Hex("96000000"))) << settings;
    // Debits 30, which command 31 discards, so the value stays at 150. The same debit followed by
    // a commit gives 120 (78h).
    EXPECT_EQ(card.Run(27, Hex("1E000000")), card.Ok()) << settings;
    EXPECT_EQ(card.Run(31, {}), card.Ok());
    EXPECT_EQ(card.Run(25, {}), card.Ok(Hex("96000000"))) << settings;
    EXPECT_EQ(card.Run(27, Hex("1E000000")), card.Ok()) << settings;
    EXPECT_EQ(card.Run(30, {}), card.Ok());
    EXPECT_EQ(card.Run(25, {}), card.Ok(Hex("78000000"))) << settings;
  }
}

TEST_P(DesfireCard, GetApplicationIdsCollectsEveryContinuationFrame) {
  card.Enter(Hex("000000"));
  ByteString expected;
  // 24 identifiers of three bytes make 72 bytes, more than the card puts into one reply, which
  // forces a continuation.
  for (uint8_t i = 1; i <= 24; ++i) {
    const ByteString aid{i, 0x10, 0x00};
    ASSERT_EQ(card.Run(6, Join({aid, Hex("0F 01")})), card.Ok()) << int(i);
    expected = Join({expected, aid});
  }
  sim.control("reader history");
  EXPECT_EQ(card.Run(8, {}), card.Ok(expected));
  const std::string history = sim.control("reader history");
  // The block number may be 02 or 03, depending on how many frames went before, so both forms
  // count.
  EXPECT_TRUE(history.find("t020F02AF") != std::string::npos || history.find("t020F03AF") != std::string::npos)
      << history;  // a continuation frame went out
}

TEST_P(DesfireCard, MarkersFromTheCardAndTheReader) {
  card.EnterNewApplication(Hex("050000"));
  EXPECT_EQ(card.Run(20, {0x07}), card.Encoded('D', {0xF0}));
  // E7h asks for 231 bytes, which the engine refuses because of the length.
  EXPECT_EQ(card.Run(21, Hex("000000 E70000")), card.Encoded('R'));
  EXPECT_EQ(card.Run(26, Hex("010000")), card.Encoded('?'));
  // Four bytes are the SAM form of Authenticate, which needs a SAM mode.
  EXPECT_EQ(card.Run(1, Hex("00 00 00 00")), card.Encoded('O'));

  // A plain file read as if it carried a MAC.
  ASSERT_EQ(card.Run(32, Hex("06 00 0000")), card.Ok());
  ASSERT_EQ(card.Run(15, Hex("200000")), card.Ok());
  // Changes only the settings stored in the engine: the card's file 6 stays plain, so the reply
  // has no valid MAC and the check fails.
  ASSERT_EQ(card.Run(32, Hex("06 01 0000")), card.Ok());
  EXPECT_EQ(card.Run(21, Hex("000000 100000")), card.Encoded('C'));

  // With the card gone no reply comes, which gives T rather than a card status.
  sim.control("card remove");
  EXPECT_EQ(card.Run(12, {}), card.Encoded('T'));
}

}  // namespace
