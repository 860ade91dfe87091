/*
 * Drives the firmware update calls of the reader library over a scripted line that plays the
 * bootloader. Begin checks image and key and gives the number of frames, Restart goes to the first
 * frame, and each SendBlock either sends the next frame and turns the answer into a result code or
 * reports why none was sent. Restart takes no arguments: the update in progress is kept by the
 * library between calls, so each test begins its own before it sends. The scripted line records
 * the frames, which are then compared with the plain image.
 */
#include "families/reader_bootloader01.h"
#include "readerlib/internal/firmware_image.h"
#include "readerlib/binary_frame.h"
#include "readerlib/reader.h"
#include "support/channel_fixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <numeric>

using readerlib::BuildFirmwareImage;
using readerlib::CReaderBootloader01;
using readerlib::FirmwareKey;
using readerlib::FirmwareKeyFromPassword;

namespace {

const FirmwareKey kKey = FirmwareKeyFromPassword("secret");

// Counts up from 10h and wraps, so the first byte of a frame shows whether it was replaced by a
// marker.
std::vector<uint8_t> PlainImage(size_t size) {
  std::vector<uint8_t> plain(size);
  std::iota(plain.begin(), plain.end(), uint8_t{0x10});
  return plain;
}

// A bootloader on a binary line: answers "v" with its version and every
// frame with the next scripted answer ("" = no answer).
class BootloaderLine {
 public:
  // The responder captures this object by address: it must stay where it is, and nothing may be
  // sent on the line once it is gone. The version is copied into the responder.
  explicit BootloaderLine(ChannelFixture& fixture, std::string version = "Bootloader 1.03") {
    fixture.line->responder = [this, version](std::span<const uint8_t> written, ScriptedTransport& line) {
      // Takes off start, station and length in front and check and end behind. This needs a write
      // of at least five bytes that is one whole frame.
      const std::vector<uint8_t> payload(written.begin() + 3, written.end() - 2);
      if (payload == std::vector<uint8_t>{'v'}) {
        line.Queue(EncodeBinaryFrame(0x00, std::vector<uint8_t>(version.begin(), version.end())));
        return;
      }
      frames.push_back(payload);
      // With the script used up, each further frame is answered with "W", so tests that expect
      // plain success need no script.
      const std::string answer = answers.empty() ? "W" : answers.front();
      if (!answers.empty()) answers.pop_front();
      // An empty answer queues nothing, so the host waits in vain, as with a silent bootloader.
      if (!answer.empty()) line.Queue(EncodeBinaryFrame(0x00, std::vector<uint8_t>(answer.begin(), answer.end())));
    };
  }
  std::deque<std::string> answers;
  std::vector<std::vector<uint8_t>> frames;
};

class FirmwareUpdate : public ::testing::Test {
 protected:
  // Members are built in this order: the reader takes the channel out of the fixture, so the
  // fixture has to come first.
  ChannelFixture fixture{1};
  CReaderBootloader01 reader{fixture.channel.get()};
};

TEST_F(FirmwareUpdate, BeginChecksTheImageAgainstThePassword) {
  const auto image = BuildFirmwareImage(PlainImage(249 * 3), kKey);
  EXPECT_EQ(ReaderFirmwareBegin(nullptr, image.data(), static_cast<int32_t>(image.size()), kKey.data(), 3), -1);
  // Too short an image gives 0 even under the right key, whereas a full image under a wrong key
  // gives -2 below.
  EXPECT_EQ(ReaderFirmwareBegin(&reader, image.data(), 15, kKey.data(), 3), 0);
  const FirmwareKey wrong = FirmwareKeyFromPassword("Secret");
  EXPECT_EQ(ReaderFirmwareBegin(&reader, image.data(), static_cast<int32_t>(image.size()), wrong.data(), 3), -2);
  EXPECT_EQ(ReaderFirmwareBegin(&reader, image.data(), 16, kKey.data(), 3), 0) << "header alone: nothing to update";
  EXPECT_EQ(ReaderFirmwareBegin(&reader, image.data(), static_cast<int32_t>(image.size()), kKey.data(), 3), 3);
}

TEST_F(FirmwareUpdate, FramesAreSentUntilTheImageEnds) {
  BootloaderLine bootloader(fixture);
  auto image = BuildFirmwareImage(PlainImage(249 * 3), kKey);
  // 100 stray bytes are less than a record, so the count stays at 3 and the fourth send finds the
  // end.
  image.resize(image.size() + 100, 0xAB);
  ASSERT_EQ(ReaderFirmwareBegin(&reader, image.data(), static_cast<int32_t>(image.size()), kKey.data(), 1), 3);
  ReaderFirmwareRestart();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ReaderFirmwareSendBlock(&reader), kFirmwareFrameWritten);
  // Reports the end without sending: the line has recorded three frames, not four.
  EXPECT_EQ(ReaderFirmwareSendBlock(&reader), kFirmwareEndOfData);
  ASSERT_EQ(bootloader.frames.size(), 3u);
  EXPECT_EQ(bootloader.frames[0].size(), 249u) << "a frame is the data alone: empty command name";
  EXPECT_EQ(bootloader.frames[0][0], 0x07) << "EEPROM flag marks the first frame with 07h";
  // 16 + 249 = 265 wraps to 09h, the byte of the plain image at offset 249.
  EXPECT_EQ(bootloader.frames[1][0], static_cast<uint8_t>(0x10 + 249)) << "later frames carry their data unchanged";
}

TEST_F(FirmwareUpdate, FirstFrameMarksProgramOnlyUpdatesAndRestartRepeatsIt) {
  BootloaderLine bootloader(fixture);
  const auto image = BuildFirmwareImage(PlainImage(249 * 2), kKey);
  ASSERT_EQ(ReaderFirmwareBegin(&reader, image.data(), static_cast<int32_t>(image.size()), kKey.data(), 2), 2);
  ReaderFirmwareRestart();
  ReaderFirmwareSendBlock(&reader);
  ReaderFirmwareSendBlock(&reader);
  // Both frames are out, so the next send would report the end of data; Restart makes it send the
  // first frame again, marker included.
  ReaderFirmwareRestart();
  ReaderFirmwareSendBlock(&reader);
  ASSERT_EQ(bootloader.frames.size(), 3u);
  EXPECT_EQ(bootloader.frames[0][0], 0x06);
  EXPECT_EQ(bootloader.frames[2], bootloader.frames[0]) << "the key is back at the initial key";
}

TEST_F(FirmwareUpdate, BootloaderAnswersBecomeResultCodes) {
  struct Case {
    std::deque<std::string> answers;
    uint8_t result;
    size_t attempts;
  };
  // The answer counts as a whole: "WW" is unknown although it begins like a success. Silence makes
  // the same call send again: two silences and a "W" take three attempts, and six silences end in
  // kFirmwareNoResponse. Any answer, even an error, ends the call after one attempt.
  for (const Case& c : {Case{{"R"}, kFirmwareComplete, 1}, Case{{"E"}, kFirmwareUpdateError, 1},
                        Case{{"F"}, kFirmwareFrameError, 1}, Case{{"X"}, kFirmwareTypeMismatch, 1},
                        Case{{"WW"}, kFirmwareUnknownError, 1}, Case{{"Q"}, kFirmwareUnknownError, 1},
                        Case{{"", "", "W"}, kFirmwareFrameWritten, 3},
                        Case{{"", "", "", "", "", ""}, kFirmwareNoResponse, 6}}) {
    // A line of its own for each case, so that no unread answer or recorded frame reaches the next
    // one.
    ChannelFixture f(1);
    CReaderBootloader01 model(f.channel.get());
    BootloaderLine bootloader(f);
    bootloader.answers = c.answers;
    const auto image = BuildFirmwareImage(PlainImage(249), kKey);
    ASSERT_EQ(ReaderFirmwareBegin(&model, image.data(), static_cast<int32_t>(image.size()), kKey.data(), 2), 1);
    ReaderFirmwareRestart();
    EXPECT_EQ(ReaderFirmwareSendBlock(&model), c.result) << c.answers.front();
    EXPECT_EQ(bootloader.frames.size(), c.attempts) << c.answers.front();
  }
}

TEST_F(FirmwareUpdate, ApplicationFirmwareIsNotUpdated) {
  // Differs from the other tests in the version text alone, and that must be enough to refuse the
  // update before a frame goes out.
  BootloaderLine application(fixture, "Polyvant 1.12");
  const auto image = BuildFirmwareImage(PlainImage(249), kKey);
  ReaderFirmwareBegin(&reader, image.data(), static_cast<int32_t>(image.size()), kKey.data(), 2);
  ReaderFirmwareRestart();
  EXPECT_EQ(ReaderFirmwareSendBlock(&reader), kFirmwareNoBootloader);
  EXPECT_TRUE(application.frames.empty());
  EXPECT_EQ(ReaderFirmwareSendBlock(nullptr), kFirmwareInvalidReader);
}

}  // namespace

// A bootloader reached over an ASCII link answers "v" in text; the image
// must still go out as binary frames, never as text taken from the frame
// buffer.
TEST(FirmwareUpdateOnAsciiLink, FramesGoOutAsBinaryFrames) {
  ChannelFixture f(0);
  CReaderBootloader01 reader(f.channel.get());
  std::vector<std::vector<uint8_t>> frames;
  // Unlike BootloaderLine this keeps the whole write, frame bytes included, because the framing is
  // what is tested. The version request is a bare "v" on this link.
  f.line->responder = [&frames](std::span<const uint8_t> written, ScriptedTransport& line) {
    if (written.size() == 1 && written[0] == 'v') {
      line.Queue("Bootloader 1.0\r\n");
      return;
    }
    frames.emplace_back(written.begin(), written.end());
    // The answer is binary too, so the host has to receive as well as send in frames while the
    // link is set to ASCII.
    line.Queue(EncodeBinaryFrame(0x00, std::vector<uint8_t>{'W'}));
  };
  const auto image = BuildFirmwareImage(PlainImage(249), kKey);
  ASSERT_EQ(ReaderFirmwareBegin(&reader, image.data(), static_cast<int32_t>(image.size()), kKey.data(), 2), 1);
  ReaderFirmwareRestart();
  EXPECT_EQ(ReaderFirmwareSendBlock(&reader), kFirmwareFrameWritten);
  ASSERT_EQ(frames.size(), 1u);
  const std::vector<uint8_t>& frame = frames[0];
  // 254 bytes also rule out a text form, which would need two characters for each data byte.
  ASSERT_EQ(frame.size(), 249u + 5u) << "start, station, length, 249 data bytes, check, end";
  EXPECT_EQ(frame.front(), kFrameStart);
  EXPECT_EQ(frame[2], 249);
  EXPECT_EQ(frame[3], 0x06) << "first frame of a program-only update";
  EXPECT_EQ(frame.back(), kFrameEnd);
  EXPECT_EQ(ReaderGetProtocol(f.channel.get()), kProtocolAscii) << "the link keeps the protocol it was set to";
}
