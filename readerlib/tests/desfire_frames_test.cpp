// Card frames, block numbering, continuation and chaining, input rules and
// result markers of ReaderDesfireCommand.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <random>

#include "desfire/command_table.h"
#include "desfire_test_bench.h"

using readerlib::ByteString;
using readerlib::CommandEntry;
using readerlib::EngineState;
using readerlib::kCommandTable;
using readerlib::SamMode;

namespace {

class DesfireFrames : public ::testing::TestWithParam<uint8_t> {
 protected:
  DesfireBench bench{GetParam()};

  // The card answers from a queue of (status, data), echoing the PCB.
  void CardAnswers(std::deque<TinyCard::Reply> replies) {
    // Kept in the fixture because the callback uses the queue after this method has returned.
    answers_ = std::move(replies);
    bench.card = [this](const ByteString& frame) -> std::optional<Answer> {
      // An empty queue means a silent card, so a command that sends more frames than the test
      // planned for does not get a made-up success.
      if (answers_.empty()) return std::nullopt;
      const TinyCard::Reply reply = answers_.front();
      answers_.pop_front();
      return CardAnswer(frame, reply.status, reply.data);
    };
  }

 private:
  std::deque<TinyCard::Reply> answers_;
};

INSTANTIATE_TEST_SUITE_P(BothProtocols, DesfireFrames, ::testing::Values(kAscii, kBinary),
                         [](const auto& info) { return info.param == kAscii ? "Ascii" : "Binary"; });

TEST_P(DesfireFrames, InitBlockNumberThenGetVersionNumbersTheFramesFromTheReplies) {
  CardAnswers({{0x00, Hex("0F00")}});
  bench.Run(3, {});  // the card's PCB 02h leaves block number 1
  EXPECT_EQ(bench.cardFrames.back(), Hex("02 0F 02 45"));
  // Sets the block number back to 0; otherwise the next command would start with 03.
  ASSERT_EQ(bench.Run(47, {}), bench.Reply({0x00}));

  bench.cardFrames.clear();
  CardAnswers({{0xAF, Hex("04010101000B05")}, {0xAF, Hex("04010101000B05")}, {0x00, Hex("0102030405060708")}});
  const ByteString output = bench.Run(11, {});
  // The block byte alternates 02, 03, 02, and each AF status is answered with a frame that holds
  // only AF.
  EXPECT_EQ(bench.cardFrames, (std::vector<ByteString>{Hex("02 0F 02 60"), Hex("02 0F 03 AF"), Hex("02 0F 02 AF")}));
  // One status, that of the last reply, stands before the joined data of all three.
  EXPECT_EQ(output, bench.Reply(Hex("00 04010101000B05 04010101000B05 0102030405060708")));
}

TEST_P(DesfireFrames, ContinuedCommandsConcatenateTheDataOfEveryFrame) {
  struct Case {
    uint8_t command;
    const char* firstFrame;
  };
  for (const Case& c : {Case{8, "02 0F 02 6A"}, Case{11, "02 0F 02 60"}}) {
    // Needed on each pass: three frames leave the block number at 1, and the expected first frame
    // starts with 02.
    bench.Run(47, {});
    bench.cardFrames.clear();
    CardAnswers({{0xAF, Hex("010000 020000")}, {0xAF, Hex("030000")}, {0x00, Hex("040000")}});
    EXPECT_EQ(bench.Run(c.command, {}), bench.Reply(Hex("00 010000 020000 030000 040000"))) << int(c.command);
    ASSERT_EQ(bench.cardFrames.size(), 3u);
    EXPECT_EQ(bench.cardFrames[0], Hex(c.firstFrame));
  }
}

TEST_P(DesfireFrames, ContinuationEndsWithTheLastStatusAndAnErrorIsMarked) {
  CardAnswers({{0xAF, Hex("010000")}, {0xAE, {}}});
  // The data collected before the error is kept and follows the final status.
  EXPECT_EQ(bench.Run(8, {}), bench.Encoded('D', Hex("AE 010000")));
}

TEST_P(DesfireFrames, CardThatNeverStopsContinuingEndsWithR) {
  bench.card = [](const ByteString& frame) -> std::optional<Answer> {
    // Each reply adds 59 bytes and asks for more, so the total soon passes what a result may hold:
    // four replies already make 236 bytes.
    return CardAnswer(frame, 0xAF, ByteString(59, 0x55));
  };
  EXPECT_EQ(bench.Run(8, {}), bench.Marker('R'));
  // A loose bound: it shows that the engine gives up early without fixing the exact number of
  // frames.
  EXPECT_LT(bench.cardFrames.size(), 12u);
}

TEST_P(DesfireFrames, WriteDataChainsFirst52ThenUpTo59BytesPerContinuationFrame) {
  // Mode 00 is plain, so the frames carry the data unchanged and can be compared byte for byte.
  bench.Run(32, Hex("05 00 EEEE"));
  // The largest amount a write takes; 231 bytes are refused with R in the oversize test.
  ByteString data(230);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  // Four AF replies each ask for another frame, and 00 accepts the last one.
  CardAnswers({{0xAF, {}}, {0xAF, {}}, {0xAF, {}}, {0xAF, {}}, {0x00, {}}});
  EXPECT_EQ(bench.Run(23, Join({Hex("100000"), data})), bench.Reply({0x00}));

  ASSERT_EQ(bench.cardFrames.size(), 5u);
  // 3Dh is 61: block byte, command, file number, three bytes of offset, three of length and 52 of
  // data. The length E6h (230) is counted from the data, as the input holds only the offset.
  EXPECT_EQ(bench.cardFrames[0], Join({Hex("3D 0F 02 3D 05 100000 E60000"), Slice(data, 0, 52)}));
  // Without the file header there is room for 59 data bytes beside the block byte and AF.
  EXPECT_EQ(bench.cardFrames[1], Join({Hex("3D 0F 03 AF"), Slice(data, 52, 59)}));
  EXPECT_EQ(bench.cardFrames[2], Join({Hex("3D 0F 02 AF"), Slice(data, 111, 59)}));
  EXPECT_EQ(bench.cardFrames[3], Join({Hex("3D 0F 03 AF"), Slice(data, 170, 59)}));
  // 52 + 3 * 59 = 229, so a single byte is left and the count drops to 3.
  EXPECT_EQ(bench.cardFrames[4], Join({Hex("03 0F 02 AF"), Slice(data, 229, 1)}));
}

TEST_P(DesfireFrames, WriteRecordsTakesItsLengthFromTheDataAndStopsWhenTheCardRefuses) {
  bench.Run(32, Hex("02 00 EEEE"));
  CardAnswers({{0x9D, {}}});
  // The 60 data bytes would need a second frame, but status 9D on the first ends the chain.
  EXPECT_EQ(bench.Run(24, Join({Hex("000000 010000"), ByteString(60, 0xAA)})), bench.Encoded('D', {0x9D}));
  ASSERT_EQ(bench.cardFrames.size(), 1u);
  // The length field is 3Ch, the 60 bytes of data, and not the 010000 that stands second in the
  // input.
  EXPECT_EQ(Slice(bench.cardFrames[0], 0, 11), Hex("3D 0F 02 3B 02 000000 3C0000"));
}

TEST_P(DesfireFrames, CreateFileCommandsSendTheStoredSettingsWithAccessRightsSwapped) {
  CardAnswers({{0x00, {}}, {0x00, {}}});
  // Only stored in the engine, with no frame sent. The access rights 12 34 go out as 34 12, low
  // byte first.
  bench.Run(32, Hex("07 03 1234"));
  bench.Run(15, Hex("200000"));
  // Uses the same stored settings as the command before it, since neither create command takes
  // them as input.
  bench.Run(19, Hex("100000 050000"));
  EXPECT_EQ(bench.cardFrames[0], Hex("09 0F 02 CD 07 03 34 12 200000"));
  EXPECT_EQ(bench.cardFrames[1], Hex("0C 0F 03 C0 07 03 34 12 100000 050000"));
}

TEST_P(DesfireFrames, DeleteFileRefusedByTheCardGivesDFollowedByTheStatus) {
  CardAnswers({{0x9D, {}}});
  const ByteString output = bench.Run(20, {0x01});
  EXPECT_EQ(output, bench.Encoded('D', {0x9D}));
  if (GetParam() == kAscii) {
    // The ASCII form has no count in front: just the marker and the status in hexadecimal.
    EXPECT_EQ(std::string(output.begin(), output.end()), "D9D");
  }
  EXPECT_EQ(bench.cardFrames[0], Hex("03 0F 02 DF 01"));
}

TEST_P(DesfireFrames, InputThatBreaksTheRulesIsRefusedWithoutTraffic) {
  struct Case {
    uint8_t command;
    const char* input;
    char marker;
  };
  // Unknown numbers such as 33 or 255 and inputs of the wrong length give '?', SAM forms without a
  // SAM mode give 'O', and requests for too much data give 'R', for example a read of E7h (231)
  // bytes. Command 0 also refuses a value above 3.
  const Case cases[] = {
      {33, "", '?'},
      {40, "", '?'},
      {46, "", '?'},
      {65, "", '?'},
      {68, "", '?'},
      {255, "", '?'},
      {0, "04", '?'},
      {1, "00", '?'},
      {1, "00 00 00 00", 'O'},  // SAM form of Authenticate without SAM mode
      {4, "00 00 00 00 00 00", 'O'},
      {3, "00", '?'},
      {26, "000000", '?'},
      {26, "0000000000", '?'},
      {21, "000000 E70000", 'R'},
      {21, "000000", '?'},
      {22, "0A0000 000000 180000", 'R'},
      {23, "000000", '?'},
      {32, "01 00 EE", '?'},
      {53, "02 00 00 00 00", '?'},  // KeyCompMeth asks for the UID
      {59, "01 00 00 0000000000000000", '?'},
      {63, "E70000 0000000000000000", 'R'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bench.Run(c.command, Hex(c.input)), bench.Marker(c.marker)) << int(c.command) << " " << c.input;
  }
  // The input is checked before anything is sent, so a refused command leaves card and SAM
  // untouched.
  EXPECT_EQ(bench.Traffic(), 0u);
}

TEST_P(DesfireFrames, OversizeDataGiveRWithoutTraffic) {
  struct Case {
    uint8_t command;
    size_t length;
  };
  // For the two writes the length is the parameters plus 231 data bytes: 3 + 231 = 234 for command
  // 23 and 6 + 231 = 237 for command 24.
  for (const Case& c : {Case{23, 234}, Case{24, 237}, Case{61, 235}, Case{62, 231}, Case{64, 231}, Case{63, 242}}) {
    EXPECT_EQ(bench.Run(c.command, ByteString(c.length, 0x00)), bench.Marker('R')) << int(c.command);
  }
  EXPECT_EQ(bench.Traffic(), 0u);
}

TEST_P(DesfireFrames, CreditTakesExactlyFourBytes) {
  CardAnswers({{0x00, {}}});
  // The accepted counterpart of the three-byte and five-byte inputs refused in the table above.
  EXPECT_EQ(bench.Run(26, Hex("01000000")), bench.Reply({0x00}));
  EXPECT_EQ(bench.cardFrames.size(), 1u);
}

TEST(DesfireAsciiInput, CreditTakesExactlyEightHexadecimalCharacters) {
  DesfireBench bench(kAscii);
  bench.card = [](const ByteString& frame) -> std::optional<Answer> { return CardAnswer(frame, 0x00); };
  // Seven, nine and ten characters, then two texts of the right length with a character that is
  // not hexadecimal.
  for (const char* text : {"0100000", "010000000", "0100000000", "0100000G", "01 00000"}) {
    EXPECT_EQ(bench.RunText(26, text), bench.Marker('?')) << text;
  }
  EXPECT_EQ(bench.Traffic(), 0u);
  // Lower-case digits are accepted and reach the card as the same byte, 0A.
  EXPECT_EQ(bench.RunText(26, "0a000000"), bench.Reply({0x00}));
  EXPECT_EQ(bench.cardFrames.at(0), Hex("07 0F 02 0C 00 0A000000"));
}

TEST_P(DesfireFrames, RepliesThatAreNotCardFramesGiveTAndKeepTheBlockNumber) {
  for (const Answer& answer : {Answer(ByteString{}), Answer(Hex("01")), Answer(Hex("0103")), Answer::Letter('N')}) {
    bench.card = [&](const ByteString&) -> std::optional<Answer> {
      // The empty entry stands for a card that does not answer at all.
      if (answer.bytes.empty()) return std::nullopt;
      return answer;
    };
    EXPECT_EQ(bench.Run(12, {}), bench.Marker('T')) << HexOf(answer.bytes);
  }
  CardAnswers({{0x00, {}}});
  bench.Run(12, {});
  EXPECT_EQ(bench.cardFrames.back(), Hex("02 0F 02 6F"));
}

TEST_P(DesfireFrames, SetLogicalChannelAboveThreeSelectsChannelZero) {
  EXPECT_EQ(bench.Run(66, {0x02}), bench.Reply({0x02}));
  EXPECT_EQ(EngineState().logicalChannel, 2);
  // The reply holds the channel really selected, not the one asked for: 05 is answered with 00.
  EXPECT_EQ(bench.Run(66, {0x05}), bench.Reply({0x00}));
  EXPECT_EQ(EngineState().logicalChannel, 0);
  EXPECT_EQ(bench.Run(67, {0x18}), bench.Reply({0x18}));
  EXPECT_EQ(bench.Traffic(), 0u);
}

TEST_P(DesfireFrames, TraceIsOffDuringTheCommandAndRestoredAfterwards) {
  for (uint8_t traceOn : {uint8_t{1}, uint8_t{0}}) {
    bench.fixture.channel->SetTrace(traceOn != 0);
    // Drops whatever was traced earlier, so that the empty text below speaks for command 12 alone.
    bench.fixture.channel->TakeTrace();
    CardAnswers({{0x00, {}}});
    bench.Run(12, {});
    EXPECT_EQ(bench.fixture.channel->TraceText(), "");
    // Run with tracing on and off, because the engine must put back the earlier setting and not
    // simply switch tracing on.
    EXPECT_EQ(bench.fixture.channel->TraceOn(), traceOn != 0);
  }
}

TEST(DesfireWithoutReader, OutputIsEmpty) {
  // Starts with a nonzero count, so the zero checked below must have been written by the call. A
  // zero first byte is an empty result in both protocols.
  uint8_t buffer[kReaderReplySize] = {3, 1, 2, 3};
  EXPECT_EQ(ReaderDesfireCommand(nullptr, 11, buffer, buffer), buffer);
  EXPECT_EQ(buffer[0], 0);
}

// One cause for every result marker.
TEST_P(DesfireFrames, EveryMarkerHasItsCause) {
  struct Case {
    char marker;
    std::function<void(DesfireBench&)> arrange;
    uint8_t command;
    const char* input;
  };
  // Installs no callback: the cases using it either fail before a frame is sent or expect the
  // missing reply.
  const auto silentCard = [](DesfireBench&) {};
  // The card reports success with two data bytes and four bytes that are not their MAC, so the
  // read passes the status check and fails on the MAC.
  const auto macFile = [](DesfireBench& b) {
    b.Run(32, Hex("01 01 0000"));
    b.card = [](const ByteString& frame) -> std::optional<Answer> {
      return CardAnswer(frame, 0x00, Hex("AABB 01020304"));
    };
  };
  const auto cardDenies = [](DesfireBench& b) {
    b.card = [](const ByteString& frame) -> std::optional<Answer> { return CardAnswer(frame, 0x9D); };
  };
  // Three bytes are too few for a SAM reply, which makes this a format error and not a SAM status.
  const auto shortSamReply = [](DesfireBench& b) {
    b.sam = [](const ByteString&) -> std::optional<Answer> { return Hex("000102"); };
  };
  const auto samError = [](DesfireBench& b) {
    // A complete block: 02 counts the status bytes 6A 82, and the last byte is the XOR of those
    // before it (02 ^ 6A ^ 82 = EA). It therefore gets past the format check.
    b.sam = [](const ByteString&) -> std::optional<Answer> { return Hex("00 00 02 6A 82 EA"); };
  };
  const auto wrongRndA = [](DesfireBench& b) {
    // The card has the same key as the input, so the exchange reaches its last step, where the
    // wrong random number matters. The callback shares ownership because this pointer ends with
    // the lambda.
    auto card = std::make_shared<TinyCard>(ByteString(16, 0x00));
    card->answerWrongRndA = true;
    b.card = [card](const ByteString& frame) { return (*card)(frame); };
  };
  const Case cases[] = {
      {'?', silentCard, 34, ""},
      {'T', silentCard, 12, ""},
      {'R', silentCard, 21, "000000 FF0000"},
      {'C', macFile, 21, "000000 020000"},
      {'F', shortSamReply, 54, ""},
      {'X', wrongRndA, 1, "00 00000000000000000000000000000000"},
      {'O', silentCard, 1, "00 00 01 00"},
      {'D', cardDenies, 7, "010203"},
      {'S', samError, 54, ""},
  };
  for (const Case& c : cases) {
    // A new bench for each case, so that no callback is carried over from the one before.
    DesfireBench b(GetParam());
    c.arrange(b);
    const ByteString output = b.Run(c.command, Hex(c.input));
    ASSERT_FALSE(output.empty()) << c.marker;
    EXPECT_EQ(output[0], static_cast<uint8_t>(c.marker)) << c.marker << " got " << HexOf(output);
  }
}

// Replies of every length and content, for every command: the engine must
// answer with a marker or a reply and never read past what it received.
TEST_P(DesfireFrames, ArbitraryRepliesNeverBreakACommand) {
  // A fixed seed repeats the same sequence on every run, so a failure can be reproduced.
  std::mt19937 random(7);
  const auto arbitrary = [&random](const ByteString&) -> std::optional<Answer> {
    const size_t length = random() % 30;
    if (length == 0) return std::nullopt;
    ByteString reply(length);
    for (uint8_t& byte : reply) byte = static_cast<uint8_t>(random());
    // Random bytes would seldom hold AF here; forcing it in about a third of the longer replies
    // also exercises the continuation paths.
    if (length > 2 && random() % 3 == 0) reply[2] = 0xAF;
    return reply;
  };
  bench.card = arbitrary;
  bench.sam = arbitrary;
  for (const CommandEntry& entry : kCommandTable) {
    for (int round = 0; round < 20; ++round) {
      // Cycles through the values 0 to 3, and is set again each round because a command may have
      // changed it.
      EngineState().Current().samMode = static_cast<SamMode>(round % 4);
      // Even rounds take the shortest input and odd rounds the alternative length, where 0 means
      // that the command has none.
      const size_t length =
          round % 2 == 0 || entry.input.alternative == 0 ? entry.input.shortest : entry.input.alternative;
      ByteString input(length);
      for (uint8_t& byte : input) byte = static_cast<uint8_t>(random());
      // Command 0 refuses values above 3, so masking keeps its input from being turned away at
      // once.
      if (entry.number == 0) input[0] &= 0x03;
      EXPECT_FALSE(bench.Run(entry.number, input).empty()) << int(entry.number);
    }
  }
}

}  // namespace
