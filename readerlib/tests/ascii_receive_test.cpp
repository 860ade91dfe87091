#include "readerlib/reader.h"
#include "support/channel_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST(AsciiReceive, LeadingLineEndsAreDroppedAndTheLineEndsAtCrLf) {
  ChannelFixture f(0);
  f.line->Queue("\r\n\n1234ABCD\r\nNEXT\r\n");
  EXPECT_EQ(f.ReceiveText(), "1234ABCD");
  EXPECT_EQ(f.ReceiveText(), "NEXT");
}

TEST(AsciiReceive, LongLineArrivesInPiecesOf1024) {
  ChannelFixture f(0);
  f.line->Queue(std::string(1500, 'A') + "\r\n");
  EXPECT_EQ(f.ReceiveText().size(), 1024u);
  EXPECT_EQ(f.ReceiveText().size(), 476u);
}

TEST(AsciiReceive, ExchangeWithoutReplyKeepsThePartialLineForTheNextCall) {
  ChannelFixture f(0);
  f.line->Queue("12");
  EXPECT_EQ(f.ReceiveText(), "");
  f.line->Queue("34\r\n");
  EXPECT_EQ(f.ReceiveText(), "1234");
}

TEST(AsciiReceive, ExchangeWaitsForTheFirstByteThenFiftyMilliseconds) {
  ChannelFixture f(0);
  f.channel->SetReplyTimeout(700);
  f.line->Queue("A\r\n");
  f.Receive();
  ASSERT_GE(f.line->readTimeouts.size(), 2u);
  EXPECT_EQ(f.line->readTimeouts[0].totalConstantMs, 700u);
  EXPECT_EQ(f.line->readTimeouts[0].intervalMs, 50u);
  EXPECT_EQ(f.line->readTimeouts[0].totalPerByteMs, 2u);
  EXPECT_EQ(f.line->readTimeouts[1].totalConstantMs, 50u);
}

// A reply split at any offset and delivered over several background polls
// comes out whole, exactly once, by the poll that completes it.
TEST(AsciiReceive, BackgroundAssemblesLinesSplitAtEveryOffset) {
  const std::string stream = "\r\nUID 04A1B2C3\r\nL\r\n";
  for (size_t split = 0; split <= stream.size(); ++split) {
    ChannelFixture f(0);
    f.channel->SetReceiveMode(kReceiveBackground);
    std::vector<std::string> replies;
    for (const std::string& piece : {stream.substr(0, split), stream.substr(split)}) {
      f.line->Queue(piece);
      for (int poll = 0; poll < 4; ++poll) {
        const std::string reply = f.ReceiveText();
        if (!reply.empty()) replies.push_back(reply);
      }
    }
    EXPECT_EQ(replies, (std::vector<std::string>{"UID 04A1B2C3", "L"})) << "split at " << split;
    EXPECT_TRUE(f.line->readTimeouts.back().immediate) << "background mode never waits";
  }
}

TEST(AsciiReceive, EndlessLineEndsCannotHoldAnExchange) {
  ChannelFixture f(0);
  f.channel->SetBaudRate(460800);
  f.channel->SetReplyTimeout(10);
  f.line->endlessStream = {'\r', '\n'};
  EXPECT_EQ(f.ReceiveText(), "");
}

TEST(RawReceive, AsciiRawPutsTheCountIntoTheFirstByte) {
  ChannelFixture f(0);
  f.channel->SetReceiveMode(kReceiveRaw);
  f.line->Queue(std::string(300, 'x'));
  std::vector<uint8_t> reply(1025, 0);
  int32_t length = 0;
  f.channel->ReceiveReply(reply.data(), &length);
  EXPECT_EQ(reply[0], 255);
  EXPECT_EQ(reply[1], 'x');
  EXPECT_EQ(f.line->incoming.size(), 45u);
}

}  // namespace
