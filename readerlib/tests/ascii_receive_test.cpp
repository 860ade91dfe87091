/*
 * Checks how a channel in ASCII mode turns the bytes of a scripted line into replies. The tests
 * queue bytes, call the receive and compare the text, the timeouts of the recorded reads and what
 * is left on the line. Together they fix that a reply ends at CR LF, that bytes read past this end
 * stay in the channel ahead of newer ones, and that an unfinished line waits for the bytes that
 * complete it.
 */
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
  // The rest of the line, 1500 - 1024 = 476 characters, is ended by the CR LF.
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
  f.line->readChunkLimit = 1;  // the bytes arrive one by one
  f.line->Queue("A\r\n");
  f.Receive();
  // The chunk limit of 1 forces a second read; without it one read could take all three bytes and
  // leave no follow-on wait to check.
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
  // Splits at 0 and at the full size leave one piece empty, so the unsplit stream is covered as
  // well.
  for (size_t split = 0; split <= stream.size(); ++split) {
    ChannelFixture f(0);
    f.channel->SetReceiveMode(kReceiveBackground);
    std::vector<std::string> replies;
    for (const std::string& piece : {stream.substr(0, split), stream.substr(split)}) {
      f.line->Queue(piece);
      // Four polls for each piece are more than the two replies need, so a reply delivered twice
      // would show up in the list.
      for (int poll = 0; poll < 4; ++poll) {
        const std::string reply = f.ReceiveText();
        if (!reply.empty()) replies.push_back(reply);
      }
    }
    EXPECT_EQ(replies, (std::vector<std::string>{"UID 04A1B2C3", "L"})) << "split at " << split;
    EXPECT_TRUE(f.line->readTimeouts.back().immediate) << "background mode never waits";
  }
}

// A read takes everything waiting; what follows the reply's line end is kept
// for the next reply instead of being read again from the port.
TEST(AsciiReceive, BytesAfterTheLineEndAreKeptForTheNextReply) {
  ChannelFixture f(0);
  f.line->Queue("AB\r\nCD\r\nEF");
  EXPECT_EQ(f.ReceiveText(), "AB");
  EXPECT_EQ(f.line->readTimeouts.size(), 1u) << "one read for everything waiting";
  EXPECT_TRUE(f.line->incoming.empty());
  EXPECT_EQ(f.ReceiveText(), "CD");
  EXPECT_EQ(f.line->readTimeouts.size(), 1u) << "the kept line needs no read";
  f.line->Queue("GH\r\n");
  EXPECT_EQ(f.ReceiveText(), "EFGH") << "a kept partial line is completed by later bytes";
}

TEST(AsciiReceive, BytesKeptAfterALineGoFirstInEveryReceiveMode) {
  ChannelFixture f(0);
  f.line->Queue("AB\r\nCD\r\n");
  ASSERT_EQ(f.ReceiveText(), "AB");
  f.channel->SetReceiveMode(kReceiveBackground);
  EXPECT_EQ(f.ReceiveText(), "CD");

  f.line->Queue("EF\r\nraw");
  EXPECT_EQ(f.ReceiveText(), "EF");
  // At this point "raw" has already been read ahead with "EF", so the raw reply must join it to
  // the "!" still on the line.
  f.channel->SetReceiveMode(kReceiveRaw);
  f.line->Queue("!");
  std::vector<uint8_t> reply(1025, 0);
  int32_t length = 0;
  f.channel->ReceiveReply(reply.data(), &length);
  // The text starts at index 1, behind the count byte, and `length` does not include that byte: it
  // is 4 here.
  EXPECT_EQ(std::string(reply.begin() + 1, reply.begin() + 1 + length), "raw!");
}

TEST(AsciiReceive, FlushDiscardsTheBytesReadAhead) {
  ChannelFixture f(0);
  f.line->Queue("AB\r\nCD\r\n");
  ASSERT_EQ(f.ReceiveText(), "AB");
  // The first receive already took "CD" off the line, so the flush has to empty the channel's own
  // store too.
  f.channel->Flush(10);
  EXPECT_EQ(f.ReceiveText(), "");
}

// Replies that arrive in pieces of any size come out whole and in order,
// each from the call that completes it.
class AsciiArrivals : public ::testing::TestWithParam<int> {};

TEST_P(AsciiArrivals, ExchangeAssemblesRepliesFromPiecesOfAnySize) {
  ChannelFixture f(0);
  f.line->readChunkLimit = GetParam();
  f.line->Queue("\r\nUID 04A1B2C3\r\nL\r\n1234\r\n");
  EXPECT_EQ(f.ReceiveText(), "UID 04A1B2C3");
  EXPECT_EQ(f.ReceiveText(), "L");
  EXPECT_EQ(f.ReceiveText(), "1234");
  EXPECT_EQ(f.ReceiveText(), "");
}

// The first reply's text ends at offset 14 of the 25-byte stream. Sizes 13, 14 and 15 therefore
// cut before its last character, before the CR and between CR and LF, while 64 exceeds the whole
// stream.
INSTANTIATE_TEST_SUITE_P(PieceSizes, AsciiArrivals, ::testing::Values(1, 2, 3, 5, 7, 13, 14, 15, 64));

TEST(AsciiReceive, EndlessLineEndsCannotHoldAnExchange) {
  ChannelFixture f(0);
  f.channel->SetBaudRate(460800);
  f.channel->SetReplyTimeout(10);
  // Leading line ends are dropped, so this stream never forms a reply and only the time limit can
  // end the call.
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
  // One byte counts no further than 255, so 300 queued bytes give a reply of 255 and leave 45 on
  // the line.
  EXPECT_EQ(reply[0], 255);
  EXPECT_EQ(reply[1], 'x');
  EXPECT_EQ(f.line->incoming.size(), 45u);
}

}  // namespace
