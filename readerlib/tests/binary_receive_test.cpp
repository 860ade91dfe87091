#include "readerlib/reader.h"
#include "support/channel_fixture.h"

#include <gtest/gtest.h>

namespace {

const std::vector<uint8_t> kQuestionWithStatus = Bytes({0x02, 0x00, 0x02, 0x03, 0x3F, 0x3E, 0x03});

TEST(BinaryReceive, StatusByteFlagDecidesWhatTheFourthByteIs) {
  {
    ChannelFixture f(1, 1);
    f.line->Queue(kQuestionWithStatus);
    EXPECT_EQ(f.Receive(), Bytes({0x3F}));
    EXPECT_EQ(f.channel->lastStatusByte, 0x03);
  }
  {
    ChannelFixture f(1, 0);
    f.line->Queue(kQuestionWithStatus);
    EXPECT_EQ(f.Receive(), Bytes({0x03, 0x3F}));
    EXPECT_EQ(f.channel->lastStatusByte, 255);
  }
}

TEST(BinaryReceive, LongFrameLengthCountsFromTheStartByte) {
  ChannelFixture f(1);
  std::vector<uint8_t> frame = Bytes({0x82, 0x00, 0x04});
  uint8_t check = 0x04;
  for (int i = 0; i < 260; ++i) {
    frame.push_back(static_cast<uint8_t>(i));
    check ^= static_cast<uint8_t>(i);
  }
  frame.push_back(check);
  frame.push_back(0x03);
  f.line->Queue(frame);
  EXPECT_EQ(f.Receive().size(), 260u);
}

struct BadFrame {
  const char* what;
  std::vector<uint8_t> bytes;
};

// A damaged frame is discarded and the next good frame is still found.
TEST(BinaryReceive, DamagedFramesAreDiscarded) {
  const std::vector<uint8_t> good = Bytes({0x02, 0x00, 0x01, 'L', 'M', 0x03});
  for (const BadFrame& bad : {BadFrame{"wrong check", Bytes({0x02, 0x00, 0x01, 'L', 0x00, 0x03})},
                              BadFrame{"wrong end", Bytes({0x02, 0x00, 0x01, 'L', 'M', 0x04})},
                              BadFrame{"other address", Bytes({0x02, 0x05, 0x01, 'L', 'I', 0x03})}}) {
    ChannelFixture f(1);
    f.line->Queue(bad.bytes);
    f.line->Queue(good);
    std::vector<uint8_t> reply;
    for (int i = 0; i < 6 && reply.empty(); ++i) reply = f.Receive();
    EXPECT_EQ(reply, Bytes({'L'})) << bad.what;
  }
}

TEST(BinaryReceive, ExchangeEndsOnAByteThatStartsNoFrame) {
  ChannelFixture f(1);
  f.line->Queue(Bytes({0x55, 0x02, 0x00, 0x01, 'L', 'M', 0x03}));
  EXPECT_TRUE(f.Receive().empty());
  EXPECT_EQ(f.Receive(), Bytes({'L'}));
}

TEST(BinaryReceive, TruncatedBodyGivesNoReply) {
  ChannelFixture f(1);
  f.line->Queue(Bytes({0x02, 0x00, 0x05, 'a', 'b'}));
  EXPECT_TRUE(f.Receive().empty());
}

// A frame split at any offset over background polls is delivered once, by
// the poll that completes it; the earlier polls return nothing.
TEST(BinaryReceive, BackgroundAssemblesFramesSplitAtEveryOffset) {
  for (uint8_t statusFlag : {0, 1}) {
    const std::vector<uint8_t> stream = kQuestionWithStatus;
    for (size_t first = 0; first <= stream.size(); ++first) {
      for (size_t second = first; second <= stream.size(); ++second) {
        ChannelFixture f(1, statusFlag);
        f.channel->SetReceiveMode(kReceiveBackground);
        std::vector<std::vector<uint8_t>> replies;
        const size_t cuts[] = {0, first, second, stream.size()};
        for (int piece = 0; piece < 3; ++piece) {
          f.line->Queue(std::span(stream).subspan(cuts[piece], cuts[piece + 1] - cuts[piece]));
          auto reply = f.Receive();
          if (!reply.empty()) replies.push_back(reply);
          if (cuts[piece + 1] < stream.size()) {
            EXPECT_TRUE(reply.empty()) << "early reply at " << first << "/" << second;
          }
        }
        const auto expected = statusFlag ? Bytes({0x3F}) : Bytes({0x03, 0x3F});
        ASSERT_EQ(replies.size(), 1u) << first << "/" << second;
        EXPECT_EQ(replies[0], expected);
        if (statusFlag != 0) {
          EXPECT_EQ(f.channel->lastStatusByte, 0x03);
        }
      }
    }
  }
}

TEST(BinaryReceive, BackgroundSkipsGarbageBeforeAFrame) {
  ChannelFixture f(1);
  f.channel->SetReceiveMode(kReceiveBackground);
  f.line->Queue(Bytes({0x11, 0x22, 0x02, 0x00, 0x01, 'L', 'M', 0x03}));
  std::vector<uint8_t> reply;
  for (int poll = 0; poll < 5 && reply.empty(); ++poll) reply = f.Receive();
  EXPECT_EQ(reply, Bytes({'L'}));
}

TEST(BinaryReceive, EndlessFrameStartsCannotHoldAnExchange) {
  ChannelFixture f(1);
  f.channel->baudRate = 460800;
  f.channel->replyTimeoutMs = 10;
  // Every start byte is followed by a foreign address, so no frame completes.
  f.line->endlessStream = Bytes({0x02, 0x01, 0x01});
  EXPECT_TRUE(f.Receive().empty());
}

}  // namespace
