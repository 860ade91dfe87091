// The PC/SC channel against the simulated PC/SC reader in a private pcscd.
#include <gtest/gtest.h>
#include <winscard.h>

#include <chrono>
#include <thread>

#include "core/pcsc/pcsc_channel.h"
#include "core/pcsc/rc632_escape.h"
#include "private_pcscd.h"

namespace {

using pcsc::CardState;
using pcsc::PcscChannel;

// Gives each test its own simulated reader and service, so cards and settings from one test cannot
// reach the next.
class PcscChannelTest : public testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, which would otherwise use a null pcscd.
    if (const std::string why = pcsctest::PrivatePcscd::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    pcscd = std::make_unique<pcsctest::PrivatePcscd>();
  }

  void OpenChannel() {
    // A failed ASSERT leaves just this helper, not the calling test; identity then keeps its
    // default values.
    ASSERT_EQ(channel.Open(pcscd->ReaderName()), PcscChannel::OpenResult::kOk);
    identity = channel.Identify();
  }

  // Sends one APDU; the reply as hex pairs.
  std::string Send(const char* apdu, pcsc::Result expected = pcsc::kSuccess, uint32_t capacity = 65600) {
    std::vector<uint8_t> reply(capacity);
    // The length goes in as the room in the buffer and comes back as the size of the reply, which
    // the resize below relies on.
    uint32_t length = capacity;
    EXPECT_EQ(channel.Transmit(apdu, reply.data(), length), expected) << apdu;
    reply.resize(length);
    return pcsc::AtrText(reply);
  }

  // Declared before the channel and therefore destroyed after it, so the service is still there
  // while the channel is taken down.
  std::unique_ptr<pcsctest::PrivatePcscd> pcscd;
  PcscChannel channel;
  pcsc::PcscIdentity identity;
};

TEST_F(PcscChannelTest, ListsTheReader) {
  const pcsc::ReaderList list = pcsc::ListReaders();
  EXPECT_EQ(list.result, pcsc::kSuccess);
  // The service is private to the test, so readers attached to the machine do not appear in the
  // list.
  EXPECT_EQ(list.names, std::vector<std::string>{pcscd->ReaderName()});
}

TEST_F(PcscChannelTest, OpensWithoutACardAndIdentifiesTheReader) {
  OpenChannel();
  EXPECT_EQ(identity.deviceId, "TWS-PCSC-0001");
  EXPECT_EQ(identity.firmware, "TWPC 2.14");
  EXPECT_EQ(identity.rc632Antennas, 2);
  const pcsc::CardPoll poll = channel.PollCard();
  EXPECT_EQ(poll.state, CardState::kNoCard);
  EXPECT_TRUE(poll.atr.empty());
}

struct FirmwareCase {
  const char* command;
  const char* expected;
};

class PcscFirmware : public PcscChannelTest, public testing::WithParamInterface<FirmwareCase> {};

TEST_P(PcscFirmware, TextOrNumberOrUnknown) {
  // The simulator must be set up before the channel opens, because OpenChannel reads the identity
  // once and keeps it.
  pcscd->Control(GetParam().command);
  OpenChannel();
  EXPECT_EQ(identity.firmware, GetParam().expected);
}

// A numeric answer is divided into hundreds and the rest, without a leading zero: 123 gives "1.23"
// and 105 gives "1.5". No answer at all gives "Unknown".
INSTANTIATE_TEST_SUITE_P(Answers, PcscFirmware,
                         testing::Values(FirmwareCase{"firmware number 123", "1.23"},
                                         FirmwareCase{"firmware number 105", "1.5"},
                                         FirmwareCase{"firmware none", "Unknown"}));

// An answer of 1026 characters is the longest that still arrives whole. One more gives an empty
// text, not a shortened one. The second query calls DeviceId directly since identity holds the
// earlier answer.
TEST_F(PcscChannelTest, ControlAnswersAtAndBeyondTheBufferSize) {
  pcscd->Control("device-id-fill 1026");
  OpenChannel();
  EXPECT_EQ(identity.deviceId, std::string(1026, 'D'));
  pcscd->Control("device-id-fill 1027");
  EXPECT_EQ(channel.DeviceId(), "");
}

TEST_F(PcscChannelTest, PlainReaderFailsTheProbe) {
  pcscd->Control("rc632 off");
  OpenChannel();
  EXPECT_FALSE(identity.rc632Antennas.has_value());
}

TEST_F(PcscChannelTest, CardStatesAndAtrsOfEveryConvention) {
  OpenChannel();
  // Each kind is removed again before the next is inserted, so every round also covers the way
  // from present back to no card on the same open channel.
  for (const char* kind : {"t1", "t0", "inverse"}) {
    pcscd->Insert(kind);
    const pcsc::CardPoll poll = channel.PollCard();
    EXPECT_EQ(poll.state, CardState::kPresent) << kind;
    ASSERT_FALSE(poll.atr.empty()) << kind;
    pcscd->Remove();
    EXPECT_EQ(channel.PollCard().state, CardState::kNoCard) << kind;
  }
  pcscd->Insert("inverse");
  // The leading 3F marks the inverse convention. AtrText puts a blank after every byte, including
  // the last.
  EXPECT_EQ(pcsc::AtrText(channel.PollCard().atr), "3F 65 25 00 2C 09 69 90 00 ");
}

TEST_F(PcscChannelTest, ApdusWithTheRemovedCardReconnect) {
  pcscd->Insert("files");
  OpenChannel();
  EXPECT_EQ(Send("00A40000022F00"), "90 00 ");
  // The final 08 of the APDU asks for eight bytes; they arrive followed by the status 90 00.
  EXPECT_EQ(Send("00B0000008"), "54 61 67 77 72 69 67 68 90 00 ");
  EXPECT_EQ(Send("80CA0000"), "6D 00 ");
  pcscd->Remove();
  // The card is gone, so this APDU fails, but the channel stays open. After the next insertion the
  // following APDU works without a new Open.
  Send("00B0000008", pcsc::kRemovedCard);
  pcscd->Insert("t0");
  EXPECT_EQ(Send("FFCA000000"), "04 A1 B2 C3 90 00 ");
}

TEST_F(PcscChannelTest, EmptyAndOversizedResponses) {
  pcscd->Insert("empty");
  OpenChannel();
  EXPECT_EQ(Send("00B00000"), "");
  pcscd->Remove();
  pcscd->Insert("oversized");
  // The buffer of 100 bytes is too small for the reply of 302, which must be an error and not a
  // cut reply. The same APDU then succeeds with the default room, so the failure does not spoil
  // the connection.
  Send("00B00000", static_cast<pcsc::Result>(0x80100008), 100);  // SCARD_E_INSUFFICIENT_BUFFER
  // Each byte takes three characters in the text: two digits and a blank.
  EXPECT_EQ(Send("00B00000").size(), 302u * 3);
}

TEST_F(PcscChannelTest, ReaderApdusWorkAfterTheCardWasRemoved) {
  pcscd->Insert("t1");
  OpenChannel();
  pcscd->Remove();
  // The connection made for the card is of no use once it is removed; this one talks to the reader
  // itself and needs no card.
  EXPECT_EQ(channel.ReconnectDirect(), pcsc::kSuccess);
  EXPECT_EQ(Send(pcsc::rc632::kFieldOffApdu, pcsc::kSuccess, 100), "90 00 ");
  pcscd->Insert("t0");
  // A card inserted later is still noticed, although the channel was connected without one.
  EXPECT_EQ(channel.PollCard().state, CardState::kPresent);
}

TEST_F(PcscChannelTest, ReaderApdusAndRegistersWithoutACard) {
  OpenChannel();
  EXPECT_EQ(channel.ReconnectDirect(), pcsc::kSuccess);
  EXPECT_EQ(Send(pcsc::rc632::kFieldOnApdu, pcsc::kSuccess, 100), "90 00 ");
  EXPECT_EQ(Send(pcsc::rc632::AntennaSelectApdu(1).c_str(), pcsc::kSuccess, 100), "90 00 ");
  // The simulator's own state proves that the two APDUs took effect and were not merely answered
  // with 90 00.
  EXPECT_EQ(pcscd->Control("state"), "card=no powered=no field=on antenna=1");

  const pcsc::rc632::RegisterValues written = {{0x11, 0x12}, {0x13, 0x14}};
  std::vector<uint8_t> answer;
  // The registers are written under tag type 3 and read back under the same number; with another
  // number the comparison below would look at other values.
  ASSERT_EQ(channel.Rc632Escape(pcsc::rc632::kWrite, pcsc::rc632::WritePayload(1, 3, written), 256, answer),
            pcsc::kSuccess);
  ASSERT_EQ(channel.Rc632Escape(pcsc::rc632::kRead, std::vector<uint8_t>{1}, 256, answer), pcsc::kSuccess);
  const auto values = pcsc::rc632::RegistersOfTagType(answer, 3);
  EXPECT_EQ(values.front(), (std::pair<uint8_t, uint8_t>{0x11, 0x12}));
}

TEST_F(PcscChannelTest, PcscdGoneAndReaderUnpluggedGiveResultsNotHangs) {
  pcscd->Insert("t1");
  OpenChannel();
  pcscd->Control("unplug");
  std::vector<uint8_t> reply(64);
  uint32_t length = 64;
  EXPECT_NE(channel.Transmit("FFCA000000", reply.data(), length), pcsc::kSuccess);
  // A failed call reports no reply bytes, so the old content of the buffer is not taken for an
  // answer.
  EXPECT_EQ(length, 0u);
  // Plugging the reader back in first makes the stopped service the sole cause of the failures
  // that follow.
  pcscd->Control("plug");
  pcscd->Stop();
  Send("FFCA000000", pcsc::kUnknownError);
  EXPECT_EQ(channel.PollCard().state, CardState::kUnknown);
  EXPECT_NE(pcsc::ListReaders().result, pcsc::kSuccess);
  channel.Close();
  // Opening tells a missing service apart from a reader that is refused, which
  // UnknownReaderIsRefused covers.
  EXPECT_EQ(channel.Open("Tagwright Simulated Reader 00 00"), PcscChannel::OpenResult::kNoService);
}

// With a pause of 100 ms after each poll, this waits about 10 seconds at most before the test
// fails.
constexpr int kUnplugPolls = 100;

// The program closes a PC/SC reader that went away: the next call on it
// tells; a card taken off the reader does not.
TEST_F(PcscChannelTest, UnpluggedReaderIsNoticedByTheNextCall) {
  pcscd->Insert("t1");
  OpenChannel();
  Send("FFCA000000");
  pcscd->Remove();
  Send("FFCA000000", pcsc::kRemovedCard);
  EXPECT_FALSE(channel.ReaderGone());
  pcscd->Control("unplug");
  // pcscd learns of the unplugging on its own event thread: until then the
  // reader reports a removed card, afterwards the next poll tells.
  for (int poll = 0; poll < kUnplugPolls && !channel.ReaderGone(); ++poll) {
    // The state may be no card or unknown, depending on whether pcscd has noticed yet, so just a
    // present card is ruled out.
    EXPECT_NE(channel.PollCard().state, CardState::kPresent);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(channel.ReaderGone());
}

// A reader or service that is gone calls for closing the channel; a missing or removed card and an
// unknown error do not.
TEST(PcscResults, ReaderGoneOnlyWhenTheReaderOrServiceIs) {
  EXPECT_TRUE(pcsc::ReaderWentAway(static_cast<pcsc::Result>(SCARD_E_READER_UNAVAILABLE)));
  EXPECT_TRUE(pcsc::ReaderWentAway(static_cast<pcsc::Result>(SCARD_E_NO_SERVICE)));
  EXPECT_TRUE(pcsc::ReaderWentAway(static_cast<pcsc::Result>(SCARD_E_SERVICE_STOPPED)));
  EXPECT_FALSE(pcsc::ReaderWentAway(pcsc::kSuccess));
  EXPECT_FALSE(pcsc::ReaderWentAway(pcsc::kRemovedCard));
  EXPECT_FALSE(pcsc::ReaderWentAway(static_cast<pcsc::Result>(SCARD_E_NO_SMARTCARD)));
  EXPECT_FALSE(pcsc::ReaderWentAway(pcsc::kUnknownError));
}

TEST_F(PcscChannelTest, UnknownReaderIsRefused) {
  // The service is running here, so the refusal comes from the name alone, and the channel must
  // stay closed after it.
  EXPECT_EQ(channel.Open("No Such Reader 00 00"), PcscChannel::OpenResult::kReaderRefused);
  EXPECT_FALSE(channel.IsOpen());
}

}  // namespace
