/*
 * Checks the bytes SendFrame puts on a scripted line, its return values, the text trace of both
 * directions and the response timing. The ChannelFixture argument selects the line form: 0 sends
 * command and data bare, 1 wraps them in a binary frame. Frames go out through Send and are
 * inspected in f.line->writes, while replies must be queued on f.line before f.Receive() can fetch
 * them.
 */
#include "support/channel_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int Send(ChannelFixture& f, std::string_view command, const std::vector<uint8_t>& data, uint8_t station = 0xFF) {
  return f.channel->SendFrame(station, reinterpret_cast<const uint8_t*>(command.data()),
                              static_cast<int>(command.size()), data.data(), static_cast<int>(data.size()));
}

TEST(SendFrame, AsciiCommandIsCommandThenDataWithoutFraming) {
  ChannelFixture f(0);
  EXPECT_EQ(Send(f, "rb", {'0', '4'}, 0x12), 4);
  ASSERT_EQ(f.line->writes.size(), 1u);
  EXPECT_EQ(std::string(f.line->writes[0].begin(), f.line->writes[0].end()), "rb04");
}

TEST(SendFrame, BinaryFrameCarriesStationLengthAndCheck) {
  ChannelFixture f(1);
  // Three payload bytes and five of framing (02, station, length, check, 03) make 8. The length
  // byte counts command and data, not the station.
  EXPECT_EQ(Send(f, "rb", {0x04}, 0x12), 8);
  // check = 12 ^ 03 ^ 'r' ^ 'b' ^ 04
  EXPECT_EQ(f.line->writes[0], Bytes({0x02, 0x12, 0x03, 'r', 'b', 0x04, 0x12 ^ 0x03 ^ 'r' ^ 'b' ^ 0x04, 0x03}));
}

TEST(SendFrame, EmptyCommandAndDataWritesNothing) {
  ChannelFixture f(1);
  // Nothing to send gives -1, while a payload that is too long gives 0 in the test below.
  EXPECT_EQ(Send(f, "", {}), -1);
  EXPECT_TRUE(f.line->writes.empty());
}

TEST(SendFrame, BinaryPayloadBeyond512IsRefused) {
  ChannelFixture f(1);
  // The command counts towards the limit: 1 + 512 is one too many, 1 + 511 just fits and returns
  // 512 + 5 = 517. That long frame starts with 0x82 instead of 0x02.
  EXPECT_EQ(Send(f, "t", std::vector<uint8_t>(512, 0x55)), 0);
  EXPECT_TRUE(f.line->writes.empty());
  EXPECT_EQ(Send(f, "t", std::vector<uint8_t>(511, 0x55)), 517);
  EXPECT_EQ(f.line->writes[0][0], 0x82);
}

TEST(Trace, WrittenFramesAndReadChunksAreMarked) {
  ChannelFixture f(1);
  f.channel->SetTrace(true);
  Send(f, ".", {});
  f.line->Queue(Bytes({0x02, 0x00, 0x01, 0x3F, 0x3E, 0x03}));
  f.Receive();
  // The station FF is Send's default, and D0 is the check FF ^ 01 ^ 2E. Each byte takes three
  // characters, its space included.
  EXPECT_EQ(f.channel->TraceText(), ">>02 FF 01 2E D0 03 <<02 00 01 3F 3E 03 ");
}

TEST(Trace, AsciiFramesAreTracedAsText) {
  ChannelFixture f(0);
  f.channel->SetTrace(true);
  Send(f, "v", {});
  f.line->Queue("OK\r\n");
  f.Receive();
  // Only the sent side is shown as text; the chunk read back stays in hex even on an ASCII
  // channel.
  EXPECT_EQ(f.channel->TraceText(), ">>v<<4F 4B 0D 0A ");
}

TEST(Trace, FullTextIsMarkedAndTheRestDropped) {
  ChannelFixture f(0);
  f.channel->SetTrace(true);
  Send(f, std::string(2043, 'A'), {});  // ">>" and 2043 characters: 2045
  f.line->Queue("OK\r\n");
  f.Receive();
  const std::string& trace = f.channel->TraceText();
  EXPECT_EQ(trace.size(), 2046u);
  EXPECT_EQ(trace.substr(2045), "&") << "the chunk's marker did not fit";
  Send(f, "v", {});
  EXPECT_EQ(trace.substr(2045), "&&");
  Send(f, "v", {});
  EXPECT_EQ(trace.size(), 2047u) << "never beyond 2047 characters";
}

TEST(Trace, ByteDisplayStopsAtTheLimit) {
  ChannelFixture f(1);
  f.channel->SetTrace(true);
  // Each frame has 1 + 510 + 5 = 516 bytes, or 1550 characters with its marker, so the second one
  // already runs into the limit.
  for (int i = 0; i < 3; ++i) Send(f, "t", std::vector<uint8_t>(510, 0x55));
  EXPECT_EQ(f.channel->TraceText().size(), 2047u);
}

TEST(Timing, ArmedSendStartsAMeasurementThatTheFirstByteEnds) {
  ChannelFixture f(1);
  f.channel->SetBaudRate(9600);
  f.channel->ArmTiming();
  Send(f, "v", {});
  EXPECT_TRUE(f.channel->TimingPending());
  EXPECT_NEAR(f.channel->TransmissionTimeMs(), 2 * 10000.0 / 9600, 1e-9);
  // A receive that brings no bytes must leave the measurement running.
  f.Receive();  // nothing came
  EXPECT_TRUE(f.channel->TimingPending());
  f.line->Queue(Bytes({0x02, 0x00, 0x01, 'V', 'V', 0x03}));
  f.Receive();
  EXPECT_FALSE(f.channel->TimingPending());
}

}  // namespace
