/*
 * Checks over a scripted line how a channel probes a reader during a resync, flushes a partial
 * reply, treats a zero time-out and falls back from unsupported settings. The transport under the
 * fixture records writes, read time-outs and rates, so the tests can assert on those records
 * instead of measuring elapsed time. ProbesUntilResynced turns one canned answer into a probe
 * count, which the first two tests compare.
 */
#include "readerlib/reader.h"
#include "support/channel_fixture.h"

#include <gtest/gtest.h>

using readerlib::ReadTimeouts;

namespace {

size_t ProbesUntilResynced(uint8_t protocol, const std::vector<uint8_t>& answer) {
  ChannelFixture f(protocol);
  f.channel->SetBaudRate(9600);
  // The lambda keeps a reference to answer, which lives until the call ends and so outlasts the
  // local fixture.
  f.line->responder = [&answer](std::span<const uint8_t>, ScriptedTransport& line) { line.Queue(answer); };
  f.channel->Resync(300);
  return f.line->writes.size();
}

std::vector<uint8_t> Text(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Resync, StopsAsSoonAsTheReaderIsBackInCommandMode) {
  EXPECT_EQ(ProbesUntilResynced(0, Text("?\r\n")), 1u);
  EXPECT_EQ(ProbesUntilResynced(0, {}), 1u) << "a silent reader";
  EXPECT_EQ(ProbesUntilResynced(0, Text("ok")), 1u) << "no hex digits";
  EXPECT_EQ(ProbesUntilResynced(1, Bytes({0x02, 0x00, 0x01, 0x3F, 0x3E, 0x03})), 1u);
  EXPECT_EQ(ProbesUntilResynced(1, Bytes({0x02, 0x00, 0x02, 0x03, 0x3F, 0x3E, 0x03})), 1u);
  EXPECT_EQ(ProbesUntilResynced(1, Bytes({0x55, 0x66})), 1u) << "no frame start";
}

// Each probe costs its time slice plus the bytes' time on the line: with
// 300 ms at 9600 baud and ten bytes per answer, 30 + 10.4 ms per probe.
TEST(Resync, StreamingReaderIsProbedUntilTheBudgetIsSpent) {
  // Seven probes use 7 x 40.4 = 282.8 ms, still under 300, so an eighth goes out and ends near 323
  // ms.
  EXPECT_EQ(ProbesUntilResynced(0, Text("04A1B2C3\r\n")), 8u);
}

TEST(Resync, ProbesAreTheDotCommand) {
  ChannelFixture f(1);
  f.channel->Resync(300);
  // Station 0xFF, length 1, payload 0x2E, and the check byte 0xFF ^ 0x01 ^ 0x2E = 0xD0.
  EXPECT_EQ(f.line->writes[0], Bytes({0x02, 0xFF, 0x01, 0x2E, 0xD0, 0x03}));
  EXPECT_EQ(f.line->readTimeouts[0].totalConstantMs, 30u);
}

TEST(Flush, ShortFlushWaitsOneMillisecondPerReadAndForgetsThePartialReply) {
  ChannelFixture f(0);
  f.line->Queue("12");
  EXPECT_EQ(f.ReceiveText(), "") << "a partial line waits for the next call";
  f.line->Queue(std::string(100, 'x'));
  // Drops the time-outs recorded by ReceiveText, so the loop below sees those of Flush alone.
  f.line->readTimeouts.clear();
  f.channel->Flush(10);
  EXPECT_TRUE(f.line->incoming.empty());
  for (const ReadTimeouts& t : f.line->readTimeouts) EXPECT_EQ(t.totalConstantMs, 1u);
  f.line->Queue("34\r\n");
  EXPECT_EQ(f.ReceiveText(), "34");
}

TEST(ReadTimeout, ZeroMeansReturnAtOnce) {
  ChannelFixture f(0);
  f.channel->SetReadTimeout(0);
  uint8_t byte;
  int count = -1;
  f.channel->Read(1, &byte, &count);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(f.line->readTimeouts.back().immediate);
}

TEST(ConnectionSettings, ValuesOutsideTheSupportedSetFallBack) {
  ChannelFixture f(0);
  ReaderSetProtocol(f.channel.get(), 5);
  EXPECT_EQ(ReaderGetProtocol(f.channel.get()), 0);
  ReaderSetBaudRate(f.channel.get(), 14400);
  EXPECT_EQ(ReaderGetBaudRate(f.channel.get()), 9600);
  EXPECT_EQ(f.line->rates.back(), 9600);
  ReaderSetBaudRate(f.channel.get(), 230400);
  EXPECT_EQ(f.line->rates.back(), 230400);
}

TEST(ConnectionSettings, DefaultTimeOutAppliesToChannelsOpenedLater) {
  // The null handle addresses the default that later channels start from, so it is put back at the
  // end; a failed EXPECT does not leave the test early.
  const int32_t saved = ReaderGetTimeout(nullptr);
  ReaderSetTimeout(nullptr, 1234);
  ChannelFixture f(0);
  EXPECT_EQ(ReaderGetTimeout(f.channel.get()), 1234);
  ReaderSetTimeout(f.channel.get(), 500);
  EXPECT_EQ(ReaderGetTimeout(nullptr), 1234);
  ReaderSetTimeout(nullptr, saved);
}

}  // namespace
