/*
 * Checks the two decoders that turn the host's byte stream into commands: the ASCII one, where the
 * grammar or an idle gap ends a command, and the binary one, which looks for frames. Several tests
 * cut a stream in two at each possible place, since the result must not depend on how the bytes
 * arrive. Decoded ASCII commands are compared as text made by Describe.
 */
#include <gtest/gtest.h>

#include <string>

#include "families/family_registry.h"
#include "readerlib/binary_frame.h"
#include "reader/ascii_command_decoder.h"
#include "reader/binary_frame_decoder.h"

namespace sim {
namespace {

std::span<const WireCommand> PolyvantCommands() { return FindFamily("polyvant-1.1")->commands; }

// Only a view: the text must outlive the span.
std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// "wire+HEXDATA" per command, "?raw" for unknown ones, "!" for malformed.
std::string Describe(const std::vector<DecodedCommand>& commands) {
  std::string text;
  for (const DecodedCommand& command : commands) {
    if (!text.empty()) text += ' ';
    if (!command.command) {
      text += "?" + command.raw;
      continue;
    }
    text += std::string(command.command->text) + (command.malformed ? "!" : "");
    // Data bytes appear in decimal, each followed by a comma, so "wp0A02" becomes "wp10,2,".
    for (uint8_t byte : command.data) text += std::to_string(byte) + ",";
  }
  return text;
}

// Feeds the stream in two pieces, the second argument of Feed being the position of the piece's
// first byte. The flush plays the idle gap and brings out what is still waiting, so the three
// results must be joined in this order.
std::string DecodeAscii(std::string_view stream, size_t splitAt) {
  AsciiCommandDecoder decoder(PolyvantCommands());
  auto commands = decoder.Feed(Bytes(stream.substr(0, splitAt)), 0);
  auto more = decoder.Feed(Bytes(stream.substr(splitAt)), splitAt);
  commands.insert(commands.end(), more.begin(), more.end());
  auto flushed = decoder.FlushAtIdle();
  commands.insert(commands.end(), flushed.begin(), flushed.end());
  return Describe(commands);
}

TEST(AsciiCommandDecoderTest, CommandsEndByTheirGrammarWhereverTheStreamIsSplit) {
  struct Case {
    std::string_view stream;
    std::string_view expected;
  };
  // In "l01\r" the carriage return is data, byte 13, while the line end before "v" is dropped.
  // "rb4" lacks its second hex digit and comes out malformed without data.
  const Case cases[] = {
      {"s", "s"},
      {"rb04", "rb4,"},
      {"pon", "pon"},
      {"poff", "poff"},
      {"wp0A02", "wp10,2,"},
      {"l01\r", "l1,13,"},
      {"l01AAFFFFFFFFFFFF", "l1,170,255,255,255,255,255,255,"},
      {"l01A0A1A2A3A4A5", "l1,160,161,162,163,164,165,"},
      {"m\r", "m13,"},
      {"rb4", "rb!"},
      {"\r\nv", "v"},
      {"rb04v", "rb4, v"},
  };
  for (const Case& c : cases) {
    // Both ends are included; there one of the two pieces is empty.
    for (size_t split = 0; split <= c.stream.size(); ++split) {
      EXPECT_EQ(DecodeAscii(c.stream, split), c.expected) << "stream " << c.stream << " split at " << split;
    }
  }
}

TEST(AsciiCommandDecoderTest, FixedLengthCommandsCompleteWithoutWaitingForTheIdleGap) {
  AsciiCommandDecoder decoder(PolyvantCommands());
  EXPECT_EQ(Describe(decoder.Feed(Bytes("rb0"), 0)), "");
  // The second hex digit completes the command, so it comes out of Feed itself and nothing is left
  // pending.
  EXPECT_EQ(Describe(decoder.Feed(Bytes("4"), 3)), "rb4,");
  EXPECT_FALSE(decoder.HasPending());
  EXPECT_EQ(Describe(decoder.Feed(Bytes("t0102"), 4)), "") << "variable data wait for the gap";
  EXPECT_EQ(Describe(decoder.FlushAtIdle()), "t1,2,");
}

TEST(AsciiCommandDecoderTest, AnUnknownCommandDiscardsTheRestOfItsBurst) {
  AsciiCommandDecoder decoder(PolyvantCommands());
  // The whole burst becomes one raw text, although "s" alone is a command.
  EXPECT_EQ(Describe(decoder.Feed(Bytes("qqzs"), 0)), "?qqzs");
  // No idle gap has passed yet, so this "v" still belongs to the discarded burst. Only after the
  // flush is the same byte a command again.
  EXPECT_EQ(Describe(decoder.Feed(Bytes("v"), 4)), "");
  EXPECT_TRUE(decoder.FlushAtIdle().empty());
  EXPECT_EQ(Describe(decoder.Feed(Bytes("v"), 5)), "v");
}

std::vector<uint8_t> Frame(uint8_t station, std::string_view payload) {
  return EncodeBinaryFrame(station, Bytes(payload));
}

TEST(BinaryFrameDecoderTest, FindsFramesAfterGarbageAndIgnoresBadOnes) {
  std::vector<uint8_t> stream = {0x55, 0x03};
  auto good = Frame(0x01, "rb\x04");
  auto badCheck = Frame(0x01, "s");
  // The byte before the last carries the check and the last one ends the frame; each bad frame has
  // just one of them spoiled.
  badCheck[badCheck.size() - 2] ^= 0x01;
  auto badEnd = Frame(0xFF, "v");
  badEnd.back() = 0x04;
  for (const auto& part : {good, badCheck, badEnd, Frame(0xFF, "g")}) stream.insert(stream.end(), part.begin(), part.end());

  for (size_t split = 0; split <= stream.size(); ++split) {
    BinaryFrameDecoder decoder;
    auto frames = decoder.Feed(std::span(stream).first(split), 0);
    auto more = decoder.Feed(std::span(stream).subspan(split), split);
    frames.insert(frames.end(), more.begin(), more.end());
    // Of the four frames, the first and the last survive. The last one follows directly after the
    // two bad ones, so it also shows that the decoder finds its place again.
    ASSERT_EQ(frames.size(), 2u) << "split at " << split;
    EXPECT_EQ(frames[0].station, 0x01);
    EXPECT_EQ(frames[0].payload, (std::vector<uint8_t>{'r', 'b', 0x04}));
    EXPECT_EQ(frames[1].station, 0xFF);
    // The key is the stream position of the frame's last byte, whatever the split.
    EXPECT_EQ(frames[1].key, stream.size() - 1);
  }
}

TEST(BinaryFrameDecoderTest, TruncatedFrameIsDroppedAtTheIdleGap) {
  BinaryFrameDecoder decoder;
  const auto frame = Frame(0x01, "rb\x04");
  EXPECT_TRUE(decoder.Feed(std::span(frame).first(4), 0).empty());
  // Stands for the idle gap. The four bytes already held are forgotten, so the next frame is read
  // from its own start.
  decoder.DropPartial();
  const auto next = Frame(0x01, "s");
  ASSERT_EQ(decoder.Feed(next, 4).size(), 1u);
}

TEST(BinaryFrameDecoderTest, PayloadSplitsIntoLongestCommandAndData) {
  BinaryFrameDecoder::Frame frame{0xFF, {'p', 'o', 'f', 'f'}, 9};
  DecodedCommand command = BinaryFrameDecoder::SplitPayload(PolyvantCommands(), frame);
  ASSERT_TRUE(command.command);
  EXPECT_EQ(command.command->text, "poff");
  // "wp" takes two data bytes, as in "wp0A02" above; with only one the command is recognised but
  // malformed.
  frame.payload = {'w', 'p', 0x0A};
  EXPECT_TRUE(BinaryFrameDecoder::SplitPayload(PolyvantCommands(), frame).malformed);
  frame.payload = {'Q'};
  EXPECT_FALSE(BinaryFrameDecoder::SplitPayload(PolyvantCommands(), frame).command);
}

}  // namespace
}  // namespace sim
