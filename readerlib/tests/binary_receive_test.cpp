#include "readerlib/reader.h"
#include "support/channel_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using readerlib::CCommSerial;

namespace {

const std::vector<uint8_t> kQuestionWithStatus = Bytes({0x02, 0x00, 0x02, 0x03, 0x3F, 0x3E, 0x03});

TEST(BinaryReceive, StatusByteFlagDecidesWhatTheFourthByteIs) {
  {
    ChannelFixture f(1, 1);
    f.line->Queue(kQuestionWithStatus);
    EXPECT_EQ(f.Receive(), Bytes({0x3F}));
    EXPECT_EQ(f.channel->LastStatusByte(), 0x03);
  }
  {
    ChannelFixture f(1, 0);
    f.line->Queue(kQuestionWithStatus);
    EXPECT_EQ(f.Receive(), Bytes({0x03, 0x3F}));
    EXPECT_EQ(f.channel->LastStatusByte(), 255);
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
  friend void PrintTo(const BadFrame& bad, std::ostream* out) { *out << bad.what; }
};

// Whatever comes in front of a good frame on the line (a damaged frame, the
// tail of a frame whose start was lost, noise, a stray start byte), one
// exchange skips it and delivers the good frame; so does one background poll.
const BadFrame kInFrontOfAFrame[] = {
    {"wrong check", Bytes({0x02, 0x00, 0x01, 'L', 0x00, 0x03})},
    {"wrong end", Bytes({0x02, 0x00, 0x01, 'L', 'M', 0x04})},
    {"other address", Bytes({0x02, 0x05, 0x01, 'L', 'I', 0x03})},
    {"one stray byte", Bytes({0x55})},
    {"frame that lost its start", Bytes({0x00, 0x01, 'L', 'M', 0x03})},
    {"frame that lost its start and address", Bytes({0x01, 'L', 'M', 0x03})},
    {"stray start byte", Bytes({0x02})},
    {"stray long start byte", Bytes({0x82})},
    {"burst of noise", std::vector<uint8_t>(300, 0x55)},
};

class InFrontOfAFrame : public ::testing::TestWithParam<BadFrame> {};

TEST_P(InFrontOfAFrame, OneExchangeSkipsItAndDeliversTheFrame) {
  ChannelFixture f(1);
  f.line->Queue(GetParam().bytes);
  f.line->Queue(Bytes({0x02, 0x00, 0x01, 'L', 'M', 0x03}));
  EXPECT_EQ(f.Receive(), Bytes({'L'}));
  EXPECT_TRUE(f.line->incoming.empty());
}

TEST_P(InFrontOfAFrame, OneBackgroundPollSkipsItAndDeliversTheFrame) {
  ChannelFixture f(1);
  f.channel->SetReceiveMode(kReceiveBackground);
  f.line->Queue(GetParam().bytes);
  f.line->Queue(Bytes({0x02, 0x00, 0x01, 'L', 'M', 0x03}));
  EXPECT_EQ(f.Receive(), Bytes({'L'}));
}

INSTANTIATE_TEST_SUITE_P(Line, InFrontOfAFrame, ::testing::ValuesIn(kInFrontOfAFrame),
                         [](const auto& info) {
                           std::string name = info.param.what;
                           std::ranges::replace(name, ' ', '_');
                           return name;
                         });

// Bytes that never start a frame keep an exchange no longer than its
// deadline, and it ends with no reply.
TEST(BinaryReceive, EndlessStrayBytesCannotHoldAnExchange) {
  ChannelFixture f(1);
  f.channel->SetBaudRate(460800);
  f.channel->SetReplyTimeout(10);
  f.line->endlessStream = Bytes({0x55, 0x03, 0x00});
  EXPECT_TRUE(f.Receive().empty());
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
          EXPECT_EQ(f.channel->LastStatusByte(), 0x03);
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
  f.channel->SetBaudRate(460800);
  f.channel->SetReplyTimeout(10);
  // Every start byte is followed by a foreign address, so no frame completes.
  f.line->endlessStream = Bytes({0x02, 0x01, 0x01});
  EXPECT_TRUE(f.Receive().empty());
}

}  // namespace

namespace {

// Short frames that, cut by a mode switch, once completed with the state of
// their first part and an emptied buffer: a negative length and a huge copy.
// The first stream is what a fuzz run found on the line.
struct CutStream {
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> data;  // the reply when the whole stream comes after the switch
};
const CutStream kCutStreams[] = {
    {Bytes({0x09, 0x01, 0x08, 0x02, 0x00, 0x01, 0x01, 0x3A, 0x08, 0x41, 0x40, 0x03}), {}},
    {Bytes({0x02, 0x00, 0x01, 'L', 'M', 0x03}), Bytes({'L'})},
    {Bytes({0x02, 0x00, 0x03, 'a', 'b', 'c', 0x00 ^ 0x03 ^ 'a' ^ 'b' ^ 'c', 0x03}), Bytes({'a', 'b', 'c'})},
};

enum class Switch { kSameMode, kExchangeAndBack, kProtocolAndBack };

struct SwitchCase {
  Switch how;
  uint8_t statusFlag;
  friend void PrintTo(const SwitchCase& c, std::ostream* out) {
    *out << "switch " << static_cast<int>(c.how) << ", status byte " << int{c.statusFlag};
  }
};

class ReceiveStateAcrossSwitch : public ::testing::TestWithParam<SwitchCase> {
 protected:
  static void Apply(CCommSerial& channel, Switch how) {
    switch (how) {
      case Switch::kSameMode:
        ReaderSetReceiveMode(&channel, kReceiveBackground);
        break;
      case Switch::kExchangeAndBack:
        ReaderSetReceiveMode(&channel, kReceiveExchange);
        ReaderSetReceiveMode(&channel, kReceiveBackground);
        break;
      case Switch::kProtocolAndBack:
        ReaderSetProtocol(&channel, kProtocolAscii);
        ReaderSetProtocol(&channel, kProtocolBinary);
        break;
    }
  }

  // Polls until the line is empty.
  static std::vector<std::vector<uint8_t>> Drain(ChannelFixture& f) {
    std::vector<std::vector<uint8_t>> replies;
    for (int poll = 0; poll < 64 && !f.line->incoming.empty(); ++poll) {
      auto reply = f.Receive();
      if (!reply.empty()) replies.push_back(reply);
    }
    return replies;
  }
};

// Whatever part of a frame arrived before the switch, the polls after it
// never deliver a reply built from the old state; a frame that came whole
// on one side of the switch is delivered, and so is the next good frame.
TEST_P(ReceiveStateAcrossSwitch, SwitchForgetsTheHalfFrame) {
  const SwitchCase c = GetParam();
  for (const CutStream& stream : kCutStreams) {
    // With the status byte the first data byte is the status.
    std::vector<uint8_t> whole = stream.data;
    if (c.statusFlag != 0 && !whole.empty()) whole.erase(whole.begin());
    for (size_t split = 0; split <= stream.bytes.size(); ++split) {
      ChannelFixture f(1, c.statusFlag);
      ReaderSetReceiveMode(f.channel.get(), kReceiveBackground);
      f.line->Queue(std::span(stream.bytes).first(split));
      auto replies = Drain(f);
      Apply(*f.channel, c.how);
      f.line->Queue(std::span(stream.bytes).subspan(split));
      for (auto& reply : Drain(f)) replies.push_back(reply);
      const bool uncut = split == 0 || split == stream.bytes.size();
      if (uncut && !whole.empty()) {
        EXPECT_EQ(replies, std::vector<std::vector<uint8_t>>{whole});
      } else {
        EXPECT_TRUE(replies.empty()) << "split " << split << ": " << replies.front().size() << " bytes";
      }
      f.line->Queue(c.statusFlag != 0 ? kQuestionWithStatus : Bytes({0x02, 0x00, 0x01, 'L', 'M', 0x03}));
      EXPECT_EQ(f.Receive(), c.statusFlag != 0 ? Bytes({0x3F}) : Bytes({'L'})) << "split " << split;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EverySwitch, ReceiveStateAcrossSwitch,
                         ::testing::Values(SwitchCase{Switch::kSameMode, 0}, SwitchCase{Switch::kSameMode, 1},
                                           SwitchCase{Switch::kExchangeAndBack, 0},
                                           SwitchCase{Switch::kExchangeAndBack, 1},
                                           SwitchCase{Switch::kProtocolAndBack, 0},
                                           SwitchCase{Switch::kProtocolAndBack, 1}));

}  // namespace
