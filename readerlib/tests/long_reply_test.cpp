// Binary replies of 256 to 512 data bytes (long frames) arrive whole where
// the call carries a length, and are refused where it cannot count them.
#include "desfire/reader_link.h"
#include "families/reader_polyvant10.h"
#include "readerlib/binary_frame.h"
#include "readerlib/reader.h"
#include "support/channel_fixture.h"

#include <gtest/gtest.h>

#include <array>

using readerlib::CReaderPolyvant10;
using readerlib::kCardCommand;
using readerlib::ReaderLink;

namespace {

// Byte i is (i * 7 + 1) mod 256: 1, 8, 15 and so on, with byte 37 wrapping to 4. Neighbours
// differ, so a lost or shifted byte shows, and the same size gives the same bytes again for the
// comparison.
std::vector<uint8_t> Payload(size_t size) {
  std::vector<uint8_t> payload(size);
  for (size_t i = 0; i < size; ++i) payload[i] = static_cast<uint8_t>(i * 7 + 1);
  return payload;
}

// A reader that answers every command with a reply of the given size.
class LongReplyLine : public ::testing::TestWithParam<size_t> {
 protected:
  LongReplyLine() {
    fixture.line->responder = [this](std::span<const uint8_t>, ScriptedTransport& line) {
      line.Queue(EncodeBinaryFrame(0x00, Payload(GetParam())));
    };
  }
  // Declared before the reader, which is built on its channel and must be destroyed first.
  ChannelFixture fixture{kProtocolBinary};
  CReaderPolyvant10 reader{fixture.channel.get()};
};

TEST_P(LongReplyLine, ExecuteDeliversTheWholeReply) {
  std::array<uint8_t, kReaderReplySize> reply{};
  int32_t length = 0;
  ReaderExecute(&reader, "t", "\x01", 1, reply.data(), &length);
  ASSERT_EQ(length, static_cast<int32_t>(GetParam()));
  EXPECT_TRUE(std::equal(reply.begin(), reply.begin() + length, Payload(GetParam()).begin()));
}

TEST_P(LongReplyLine, CountedExchangeCountsOrRefuses) {
  // One byte more than the largest reply, for the count in front. The 0xEE filler shows that a
  // refusal really writes the zero count.
  std::array<uint8_t, kReaderReplySize + 1> reply{};
  reply.fill(0xEE);
  // The request is counted too: the leading 1 is the number of data bytes after it.
  const uint8_t data[] = {1, 0x01};
  const uint8_t* result = ReaderExchange(&reader, "t", data, reply.data());
  if (GetParam() <= 255) {
    EXPECT_EQ(result, reply.data());
    ASSERT_EQ(reply[0], GetParam());
    EXPECT_TRUE(std::equal(reply.begin() + 1, reply.begin() + 1 + reply[0], Payload(GetParam()).begin()));
  } else {
    EXPECT_EQ(result, nullptr) << "a reply too long for its count byte is refused";
    EXPECT_EQ(reply[0], 0) << "and never counted modulo 256";
  }
}

TEST_P(LongReplyLine, DesfireLinkGetsTheWholeReply) {
  ReaderLink link(reader);
  const uint8_t data[] = {0x01, 0x0F, 0x02};
  const auto received = link.Exchange(kCardCommand, data);
  ASSERT_TRUE(received.has_value());
  EXPECT_EQ(received->raw, Payload(GetParam()));
}

// 255 is the most a count byte can hold; 256 and 257 would wrap to 0 and 1. 512 is the largest
// payload of a binary frame.
INSTANTIATE_TEST_SUITE_P(ReplySizes, LongReplyLine, ::testing::Values(1, 255, 256, 257, 300, 511, 512));

}  // namespace
