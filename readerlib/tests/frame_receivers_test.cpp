// The byte-fed receivers alone, and the channel driving them in every
// receive mode, with captured replies split at every offset.
#include "channel/ascii_line_receiver.h"
#include "channel/binary_frame_receiver.h"
#include "readerlib/binary_frame.h"
#include "readerlib/reader.h"
#include "support/channel_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using readerlib::AsciiLineReceiver;
using readerlib::BinaryFrameReceiver;
using readerlib::FeedOutcome;
using readerlib::FrameState;

// The step 3 is odd, so 256 bytes in a row take each value once. The long payloads thus contain
// 02h and 03h, the start and end bytes, and a receiver that looked for those inside the data would
// fail.
std::vector<uint8_t> Counting(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 3 + 5);
  return bytes;
}

// A frame as a reader sends it, with what the host takes from it.
struct CapturedFrame {
  const char* what;
  std::vector<uint8_t> line;
  // Whether the first payload byte is to be taken as status; receiver and channel must be told
  // before the frame arrives.
  bool statusByte;
  std::vector<uint8_t> data;
  // Empty when the frame is read without a status byte, and the receiver must then report none.
  std::optional<uint8_t> status;
  // GoogleTest finds this by argument lookup and prints the name instead of the bytes of a failing
  // frame.
  friend void PrintTo(const CapturedFrame& frame, std::ostream* out) { *out << frame.what; }
};

CapturedFrame WithStatus(const char* what, uint8_t status, std::vector<uint8_t> data) {
  // The status leads the payload on the line but is kept out of the data the host gets.
  std::vector<uint8_t> payload{status};
  payload.insert(payload.end(), data.begin(), data.end());
  return {what, EncodeBinaryFrame(0x00, payload), true, std::move(data), status};
}

CapturedFrame Plain(const char* what, std::vector<uint8_t> data) {
  return {what, EncodeBinaryFrame(0x00, data), false, data, std::nullopt};
}

// The two question mark entries are the same bytes on the line, 03h 3Fh, read once as two data
// bytes and once as status and data. 256 and 257 lie on either side of the change from the short
// to the long frame form.
const CapturedFrame kFrames[] = {
    Plain("one byte", Bytes({'L'})),
    Plain("question mark without status", Bytes({0x03, 0x3F})),
    WithStatus("question mark with status", 0x03, Bytes({0x3F})),
    WithStatus("status alone", 0x00, {}),
    Plain("payload of 256 (length byte 00)", Counting(256)),
    Plain("long frame of 257", Counting(257)),
    Plain("long frame of 512", Counting(512)),
    WithStatus("long frame with status", 0x00, Counting(300)),
};

class CapturedFrames : public ::testing::TestWithParam<CapturedFrame> {
 protected:
  // Feeds the pieces in turn; the outcomes other than "need more".
  static std::vector<FeedOutcome> FeedPieces(BinaryFrameReceiver& receiver, std::span<const uint8_t> line,
                                             std::initializer_list<size_t> cuts) {
    std::vector<FeedOutcome> outcomes;
    size_t from = 0;
    // Feeds the line from the last cut up to this one, so cuts must ascend and stay within the
    // line. An empty piece makes no call at all.
    auto feed = [&](size_t to) {
      std::span<const uint8_t> piece = line.subspan(from, to - from);
      while (!piece.empty()) {
        const auto result = receiver.Feed(piece);
        if (result.outcome != FeedOutcome::kNeedMore) outcomes.push_back(result.outcome);
        // Feed may stop before the end of the piece, and the rest is offered again. The loop ends
        // only because each call takes at least one byte.
        piece = piece.subspan(result.consumed);
      }
      from = to;
    };
    for (size_t cut : cuts) feed(cut);
    feed(line.size());
    return outcomes;
  }
};

TEST_P(CapturedFrames, ReceiverCompletesOnceWhereverTheBytesAreSplit) {
  const CapturedFrame& frame = GetParam();
  // Both ends are included: at 0 and at the full size the frame comes in one piece. The six-byte
  // frame of "L" is therefore tried with seven cuts.
  for (size_t cut = 0; cut <= frame.line.size(); ++cut) {
    BinaryFrameReceiver receiver;
    receiver.SetStatusByte(frame.statusByte);
    EXPECT_EQ(FeedPieces(receiver, frame.line, {cut}), std::vector<FeedOutcome>{FeedOutcome::kComplete})
        << "cut at " << cut;
    // Data and status stay readable after completion, although the receiver is already back at the
    // start state for the next frame.
    EXPECT_TRUE(std::ranges::equal(receiver.Data(), frame.data)) << "cut at " << cut;
    EXPECT_EQ(receiver.Status(), frame.status);
    EXPECT_EQ(receiver.State(), FrameState::kStart);
  }
}

TEST_P(CapturedFrames, ReceiverWantsNoMoreThanTheFrameHolds) {
  const CapturedFrame& frame = GetParam();
  BinaryFrameReceiver receiver;
  receiver.SetStatusByte(frame.statusByte);
  size_t offset = 0;
  FeedOutcome outcome = FeedOutcome::kNeedMore;
  while (outcome == FeedOutcome::kNeedMore) {
    // Feeds exactly what the receiver asks for, as a caller does that reads from a line. Asking
    // for too much would make such a caller wait for bytes that do not come, or eat into the next
    // frame.
    const size_t wanted = static_cast<size_t>(receiver.Wanted());
    ASSERT_GE(wanted, 1u);
    ASSERT_LE(offset + wanted, frame.line.size());
    const auto result = receiver.Feed(std::span(frame.line).subspan(offset, wanted));
    EXPECT_EQ(result.consumed, wanted);
    offset += wanted;
    outcome = result.outcome;
  }
  EXPECT_EQ(outcome, FeedOutcome::kComplete);
  EXPECT_EQ(offset, frame.line.size()) << "a frame is taken in its own parts, never beyond its end";
}

// The channel in each receive mode: exchange takes the frame at once,
// background over two polls split anywhere, raw passes the bytes unframed.
TEST_P(CapturedFrames, ChannelDeliversTheFrameInEveryReceiveMode) {
  const CapturedFrame& frame = GetParam();
  {
    // The second argument switches the status byte on, in step with how the frame was built.
    ChannelFixture f(kProtocolBinary, frame.statusByte ? 1 : 0);
    f.line->Queue(frame.line);
    EXPECT_EQ(f.Receive(), frame.data) << "exchange mode";
  }
  for (size_t cut = 0; cut <= frame.line.size(); ++cut) {
    ChannelFixture f(kProtocolBinary, frame.statusByte ? 1 : 0);
    // A new channel for each cut, set to background before any byte is queued, so that the first
    // poll already works in that mode.
    f.channel->SetReceiveMode(kReceiveBackground);
    f.line->Queue(std::span(frame.line).first(cut));
    const auto first = f.Receive();
    f.line->Queue(std::span(frame.line).subspan(cut));
    const auto second = f.Receive();
    // With the cut at the very end the first poll has the whole frame and delivers it; at any
    // other cut, 0 included, the second one does.
    const auto& delivered = cut == frame.line.size() ? first : second;
    if (cut < frame.line.size()) {
      EXPECT_TRUE(first.empty()) << "background, cut at " << cut;
    }
    EXPECT_EQ(delivered, frame.data) << "background, cut at " << cut;
    if (frame.status) {
      // For the frame with a status alone the data is empty either way, so this is what shows that
      // it arrived.
      EXPECT_EQ(f.channel->LastStatusByte(), *frame.status);
    }
  }
  {
    ChannelFixture f(kProtocolBinary, frame.statusByte ? 1 : 0);
    f.channel->SetReceiveMode(kReceiveRaw);
    f.line->Queue(frame.line);
    const auto raw = f.Receive();
    // One raw read hands over at most 255 bytes, so the long frames come out cut off there, still
    // with start byte and length in front.
    const size_t expected = std::min<size_t>(frame.line.size(), 255);
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), frame.line.begin()) && raw.size() == expected) << "raw mode";
  }
}

// Runs the three tests above on each of the eight frames; a new frame needs nothing but an entry
// in kFrames.
INSTANTIATE_TEST_SUITE_P(Replies, CapturedFrames, ::testing::ValuesIn(kFrames));

struct DamagedFrame {
  const char* what;
  std::vector<uint8_t> line;
  FeedOutcome outcome;
};

TEST(BinaryFrameReceiver, DamagedFramesAreDroppedAndTheNextIsFound) {
  // M (4Dh) is the valid check byte for station 00h, length 01h and data L (4Ch).
  const std::vector<uint8_t> good = Bytes({0x02, 0x00, 0x01, 'L', 'M', 0x03});
  // Each sequence stops at the byte that spoils it. The receiver must give up right there: a wrong
  // check is dropped without waiting for the end byte.
  for (const DamagedFrame& bad : {DamagedFrame{"no start", Bytes({0x55}), FeedOutcome::kNotAStart},
                                  DamagedFrame{"foreign address", Bytes({0x02, 0x05}), FeedOutcome::kDiscarded},
                                  DamagedFrame{"wrong check", Bytes({0x02, 0x00, 0x01, 'L', 0x00}),
                                               FeedOutcome::kDiscarded},
                                  DamagedFrame{"wrong end", Bytes({0x02, 0x00, 0x01, 'L', 'M', 0x04}),
                                               FeedOutcome::kDiscarded}}) {
    BinaryFrameReceiver receiver;
    const auto result = receiver.Feed(bad.line);
    EXPECT_EQ(result.outcome, bad.outcome) << bad.what;
    EXPECT_EQ(result.consumed, bad.line.size()) << bad.what;
    EXPECT_EQ(receiver.State(), FrameState::kStart) << bad.what;
    // Goes into the same receiver, so anything left over from the damaged frame would spoil this
    // one.
    EXPECT_EQ(receiver.Feed(good).outcome, FeedOutcome::kComplete) << bad.what;
    EXPECT_TRUE(std::ranges::equal(receiver.Data(), Bytes({'L'}))) << bad.what;
  }
}

// A start byte where the address is due means the one before it was stray:
// the frame starts again there instead of being dropped with it.
TEST(BinaryFrameReceiver, StartByteWhereTheAddressIsDueStartsTheFrameAgain) {
  // Both values count as start bytes. The stray one and the six bytes of the good frame make the
  // seven consumed; a receiver that dropped the second start byte too would find no frame.
  for (const int stray : {0x02, 0x82}) {
    BinaryFrameReceiver receiver;
    const auto result = receiver.Feed(Bytes({stray, 0x02, 0x00, 0x01, 'L', 'M', 0x03}));
    EXPECT_EQ(result.outcome, FeedOutcome::kComplete) << stray;
    EXPECT_EQ(result.consumed, 7u) << stray;
    EXPECT_TRUE(std::ranges::equal(receiver.Data(), Bytes({'L'}))) << stray;
  }
}

TEST(BinaryFrameReceiver, ResetForgetsAHalfFrame) {
  const std::vector<uint8_t> good = Bytes({0x02, 0x00, 0x01, 'L', 'M', 0x03});
  // Starts at 1, because with nothing fed before the reset the rest would be a whole frame and
  // rightly complete. None of the later rests begins with a start byte.
  for (size_t cut = 1; cut < good.size(); ++cut) {
    BinaryFrameReceiver receiver;
    receiver.Feed(std::span(good).first(cut));
    receiver.Reset();
    EXPECT_EQ(receiver.State(), FrameState::kStart);
    const auto rest = receiver.Feed(std::span(good).subspan(cut));
    EXPECT_NE(rest.outcome, FeedOutcome::kComplete) << "cut at " << cut;
  }
}

// Captured ASCII replies: each split at every offset gives the same lines.
TEST(AsciiLineReceiver, LinesComeOutWhole) {
  // Empty lines at the front yield nothing, and a line is cut at 1024 characters: the 1030 letters
  // come out as 1024 and 6, so none is lost.
  const std::string stream = "\r\n\nUID 04A1B2C3\r\nL\r\n" + std::string(1030, 'A') + "\r\n";
  const std::vector<std::string> expected{"UID 04A1B2C3", "L", std::string(1024, 'A'), std::string(6, 'A')};
  AsciiLineReceiver receiver;
  std::vector<std::string> lines;
  for (char c : stream) {
    // Push tells when a line is complete; the text is copied out before the next byte goes in.
    if (receiver.Push(static_cast<uint8_t>(c))) lines.emplace_back(receiver.Line().begin(), receiver.Line().end());
  }
  EXPECT_EQ(lines, expected);
}

TEST(AsciiLineReceiver, ResetForgetsAPartialLine) {
  AsciiLineReceiver receiver;
  for (char c : std::string("12")) receiver.Push(static_cast<uint8_t>(c));
  // Without the reset the digits would join up to "1234".
  receiver.Reset();
  std::string line;
  for (char c : std::string("34\r\n")) {
    if (receiver.Push(static_cast<uint8_t>(c))) line.assign(receiver.Line().begin(), receiver.Line().end());
  }
  EXPECT_EQ(line, "34");
}

TEST(AsciiReceiveModes, EveryModeWithTheReplySplitAnywhere) {
  const std::string reply = "\r\nUID 04A1B2C3\r\n";
  for (size_t cut = 0; cut <= reply.size(); ++cut) {
    for (uint8_t mode : {kReceiveExchange, kReceiveBackground}) {
      ChannelFixture f(kProtocolAscii);
      f.channel->SetReceiveMode(mode);
      f.line->Queue(reply.substr(0, cut));
      const std::string first = f.ReceiveText();
      f.line->Queue(reply.substr(cut));
      const std::string second = f.ReceiveText();
      // Adding the two up leaves open which receive delivers the line, as this depends on the cut
      // and the mode. A lost or repeated character, or a line end left in the text, still fails.
      EXPECT_EQ(first + second, "UID 04A1B2C3") << "mode " << int{mode} << ", cut at " << cut;
    }
  }
}

}  // namespace
