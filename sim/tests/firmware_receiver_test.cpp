// The bootloader's checks of firmware frames, the end of a transfer and the
// faults injected for tests.
#include "reader/firmware_receiver.h"

#include <gtest/gtest.h>

#include <vector>

namespace sim {
namespace {

// Builds a frame that is filler after its first byte, so the answers can depend only on the size,
// the first byte and the place in the transfer. A size of zero gives an empty frame instead of a
// write past the end.
std::vector<uint8_t> Frame(uint8_t first, size_t size = FirmwareReceiver::kFrameSize) {
  std::vector<uint8_t> frame(size, 0x76);  // 'v': a frame may begin like a command
  if (!frame.empty()) frame[0] = first;
  return frame;
}

// The answer as one character; '-' for none.
char AnswerTo(FirmwareReceiver& receiver, const std::vector<uint8_t>& payload) {
  const auto reply = receiver.Receive(payload).reply;
  return reply ? static_cast<char>(reply->bytes.at(0)) : '-';
}

// With a length of three, the third frame is answered R whatever its first byte, and 07 then opens
// a new transfer. A short frame outside a transfer gets a question mark, but inside one it gets F
// and ends it, so the full frame 76 after it is refused as a first frame.
TEST(FirmwareReceiver, FramesAreCheckedAndTheImageEndsWithR) {
  struct Step {
    std::vector<uint8_t> payload;
    char answer;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"a whole image", {{Frame(0x06), 'W'}, {Frame(0x76), 'W'}, {Frame(0x00), 'R'}, {Frame(0x07), 'W'}}},
      {"first frame without the write-mode marker", {{Frame(0x05), 'F'}, {Frame(0x06), 'W'}}},
      {"short frame outside a transfer", {{Frame(0x06, 248), '?'}, {Frame(0x06), 'W'}}},
      {"short frame within a transfer", {{Frame(0x06), 'W'}, {Frame(0x76, 248), 'F'}, {Frame(0x76), 'F'}}},
  };
  for (const Case& c : cases) {
    FirmwareReceiver receiver(3);
    for (const Step& step : c.steps) EXPECT_EQ(AnswerTo(receiver, step.payload), step.answer) << c.name;
  }
  // Without an image length no frame is the last one, so R never comes.
  FirmwareReceiver endless(std::nullopt);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(AnswerTo(endless, Frame(i == 0 ? 0x06 : 0x01)), 'W');
}

TEST(FirmwareReceiver, InjectedFaultsAnswerTheNextFrames) {
  struct Case {
    FirmwareFault fault;
    char answer;
  };
  for (const Case& c : {Case{FirmwareFault::kError, 'E'}, Case{FirmwareFault::kFrameError, 'F'},
                        Case{FirmwareFault::kWrongType, 'X'}}) {
    // The length is two, so without the fault the frame 11 would complete the image and get R.
    FirmwareReceiver receiver(2);
    EXPECT_EQ(AnswerTo(receiver, Frame(0x06)), 'W');
    receiver.InjectFault(c.fault, 1);
    EXPECT_EQ(AnswerTo(receiver, Frame(0x11)), c.answer);
    EXPECT_EQ(AnswerTo(receiver, Frame(0x11)), 'F') << "the transfer ended; a first frame is due";
  }
  FirmwareReceiver receiver(2);
  // Silenced frames do not open the transfer, so the third frame still counts as the first and the
  // next one completes the image.
  receiver.InjectFault(FirmwareFault::kSilent, 2);
  EXPECT_EQ(AnswerTo(receiver, Frame(0x07)), '-');
  EXPECT_EQ(AnswerTo(receiver, Frame(0x07)), '-');
  EXPECT_TRUE(receiver.Receive(Frame(0x07)).writesEeprom) << "the repetition is the first frame";
  EXPECT_EQ(AnswerTo(receiver, Frame(0x11)), 'R');
  // If the five pending faults survived the clearing, the next frame would get E.
  receiver.InjectFault(FirmwareFault::kError, 5);
  receiver.ClearFaults();
  EXPECT_EQ(AnswerTo(receiver, Frame(0x06)), 'W');
}

}  // namespace
}  // namespace sim
