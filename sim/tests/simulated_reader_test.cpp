/*
 * Drives a SimulatedReader through its host line and compares the bytes it sends back. Time comes
 * from a fake scheduler and output lands in a recording line, so nothing waits on a real clock. A
 * test starts a reader from a spec string, sends commands as ASCII or as binary frames, and lets
 * the idle gap pass before collecting the answer. Reader, card field and registers keep their
 * state between commands, so the order of commands within a test matters.
 */
#include "reader/simulated_reader.h"

#include <gtest/gtest.h>

#include "cards/card_factory.h"
#include "sam/simulated_sam.h"
#include "families/family_registry.h"
#include "fakes.h"
#include "readerlib/binary_frame.h"
#include "sim_options.h"

namespace sim {
namespace {

using namespace std::chrono_literals;

// Owns the scheduler and line that the reader works on. Both are declared before reader_, so they
// are destroyed after it.
class SimulatedReaderTest : public testing::Test {
 protected:
  // Builds the reader and puts a MIFARE 1K card in its field. A test may call this again to go on
  // with a new reader on the same scheduler and line.
  void Start(const std::string& spec) {
    std::string error;
    const auto config = ParseReaderSpec(spec, error);
    ASSERT_TRUE(config) << error;
    reader_ = std::make_unique<SimulatedReader>(*config, scheduler_, line_);
    auto card = MakeCard("mifare1k", "", error);
    reader_->Field().Insert(std::move(card));
    // Drops what the reader sent while starting, so the first answer a test collects belongs to
    // its own first command.
    line_.TakeText();
  }

  // Sends ASCII text, lets the idle gap pass, returns what came back.
  std::string Ascii(std::string_view text) {
    reader_->Hear({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, position_);
    position_ += text.size();
    scheduler_.Advance(SimulatedReader::kIdleGap);
    return line_.TakeText();
  }

  // Like Ascii, but wraps the payload in a frame for the station and joins the bytes of what was
  // sent, framing included. An empty result means the reader stayed silent.
  std::vector<uint8_t> Binary(uint8_t station, std::string_view payload) {
    const auto frame =
        EncodeBinaryFrame(station, {reinterpret_cast<const uint8_t*>(payload.data()), payload.size()});
    reader_->Hear(frame, position_);
    position_ += frame.size();
    scheduler_.Advance(SimulatedReader::kIdleGap);
    std::vector<uint8_t> reply;
    for (const auto& sent : line_.sent) reply.insert(reply.end(), sent.bytes.begin(), sent.bytes.end());
    line_.sent.clear();
    return reply;
  }

  // Replies are expected from station 00, whichever station the command was addressed to.
  static std::vector<uint8_t> ReplyFrame(std::string_view data) {
    return EncodeBinaryFrame(0x00, {reinterpret_cast<const uint8_t*>(data.data()), data.size()});
  }

  FakeScheduler scheduler_;
  RecordingLine line_;
  std::unique_ptr<SimulatedReader> reader_;
  // Count of bytes sent to the reader so far, passed as the stream position of the next chunk.
  // Tests that call Hear directly must advance it themselves.
  uint64_t position_ = 0;
};

TEST_F(SimulatedReaderTest, LineSettingsInRegistersWaitForTheReset) {
  Start("family=polyvant-1.1,auto-start=off");
  // Station, baud rate and protocol are written to registers 0A, 0C and 0B. Each write is answered
  // with the stored value, while Settings() keeps the old ones.
  EXPECT_EQ(Ascii("wp0A05"), "05\r\n");
  EXPECT_EQ(Ascii("wp0C04"), "04\r\n");
  EXPECT_EQ(Ascii("wp0B42"), "42\r\n");
  EXPECT_EQ(reader_->Settings().baudRate, 9600);
  EXPECT_FALSE(reader_->Settings().Binary());
  EXPECT_EQ(Ascii("v"), "Polyvant 1.12\r\n") << "still ASCII at 9600";

  // Calls Hear directly because Ascii would drain the line, and the baud rate recorded with the
  // message has to be read first.
  reader_->Hear({reinterpret_cast<const uint8_t*>("x"), 1}, position_++);
  ASSERT_EQ(line_.sent.size(), 1u);
  EXPECT_EQ(line_.sent[0].baudRate, 115200) << "the start-up message goes out at the new rate";
  EXPECT_EQ(line_.sent[0].bytes, ReplyFrame("Polyvant 1.12"));
  line_.sent.clear();
  EXPECT_EQ(reader_->Settings().station, 0x05);
  EXPECT_EQ(Ascii("v"), "") << "ASCII is no longer understood";
  EXPECT_EQ(Binary(0x01, "v"), std::vector<uint8_t>{}) << "another station";
  EXPECT_EQ(Binary(0x05, "v"), ReplyFrame("Polyvant 1.12"));
}

TEST_F(SimulatedReaderTest, OxAnswersAtTheOldSettingsThenSwitches) {
  Start("family=gemel-2.3,auto-start=off");
  Ascii("wp0C06");
  Ascii("wp0B43");
  // Unlike x in the test above, ox answers first and switches afterwards. The 06 in its answer
  // matches the value written to 0C, and 460800 baud is in force once the answer is out.
  reader_->Hear({reinterpret_cast<const uint8_t*>("ox"), 2}, position_);
  position_ += 2;
  ASSERT_EQ(line_.sent.size(), 1u);
  EXPECT_EQ(line_.sent[0].baudRate, 9600);
  EXPECT_EQ(line_.TakeText(), "X0106\r\n");
  EXPECT_EQ(reader_->Settings().baudRate, 460800);
  // Station FF gets an answer although the reader was never given that number. The expected data
  // is a single zero byte, built with a length because a plain literal would end at the zero.
  EXPECT_EQ(Binary(0xFF, "pr"), ReplyFrame(std::string(1, '\0')));
}

// A host that reads the "?" of a command the family lacks sends its next
// command at once, well within the idle gap.
TEST_F(SimulatedReaderTest, CommandAfterTheAnswerToAnUnknownCommandIsHeard) {
  Start("family=cardis-1,auto-start=off");
  const std::string_view unknown = "ox";
  reader_->Hear({reinterpret_cast<const uint8_t*>(unknown.data()), unknown.size()}, position_);
  position_ += unknown.size();
  // The answer is taken without advancing the scheduler, so it must come at once. The v that
  // follows must then be read as a new command and not as a continuation of ox.
  EXPECT_EQ(line_.TakeText(), "?\r\n");
  EXPECT_EQ(Ascii("v"), "Cardis 1.04\r\n");
}

TEST_F(SimulatedReaderTest, StartupMessageAndStatusByteFollowTheFlagRegisters) {
  Start("family=polyvant-1,protocol=binary,auto-start=off");
  // In a binary frame the register number and value travel as raw bytes, not as hex digits. The
  // value 06 sets two flags: one silences the start-up message, the other adds a status byte to
  // replies, and both wait for the reset.
  EXPECT_EQ(Binary(0x01, "wp\x13\x06"), ReplyFrame("\x06"));
  EXPECT_EQ(Binary(0x01, "?"), ReplyFrame("?")) << "Binary Frame v2 waits for the reset";
  EXPECT_EQ(Binary(0x01, "x"), std::vector<uint8_t>{}) << "Dis. Startup Message";
  // Spelled out byte by byte: 02 opens the frame, 00 is the station, 02 the length of status plus
  // answer, 03 the status and 3F the question mark. The check byte is 00 ^ 02 ^ 03 ^ 3F = 3E, and
  // 03 closes the frame.
  EXPECT_EQ(Binary(0x01, "?"), (std::vector<uint8_t>{0x02, 0x00, 0x02, 0x03, 0x3F, 0x3E, 0x03}));
  EXPECT_EQ(Binary(0x01, "v"), ReplyFrame("\x04Polyvant 1.20"));
  // The explicit length of 5 keeps the leading zero status byte, at which a plain literal would
  // end.
  EXPECT_EQ(Binary(0x01, "s"), ReplyFrame(std::string("\x00\x4A\x3B\x2C\x1D", 5)));
}

TEST_F(SimulatedReaderTest, ImmediateSettingsChangeRegistersAndFlagFields) {
  Start("family=polyvant-1.1,auto-start=off");
  EXPECT_EQ(Ascii("og0003"), "03\r\n");
  // The immediate command wrote through to register 0F, so a plain register read sees the new
  // value.
  EXPECT_EQ(Ascii("rp0F"), "03\r\n");
  // The answer is the whole register: 3 placed in bits 4 and 5 gives 30h.
  EXPECT_EQ(Ascii("of0803"), "30\r\n") << "two-bit field Rst. Recov. Time Mult.";
  EXPECT_EQ(Ascii("ofFF01"), "F\r\n") << "no such immediate id";
}

TEST_F(SimulatedReaderTest, FamiliesAnswerOnlyTheirOwnCommands) {
  Start("family=kelvo-1.0,auto-start=off");
  EXPECT_EQ(Ascii("ox"), "?\r\n");
  EXPECT_EQ(Ascii("rp0A"), "01\r\n");
  Start("family=cardis-1,auto-start=off");
  EXPECT_EQ(Ascii("re04"), "01\r\n");
  EXPECT_EQ(Ascii("rp04"), "?\r\n");
  EXPECT_EQ(Ascii("dg"), "?\r\n");
  EXPECT_EQ(Ascii("v"), "Cardis 1.04\r\n");
  // Four commands in one chunk are answered one after another, in order.
  EXPECT_EQ(Ascii("re00re01re02re03"), "54\r\n57\r\n53\r\n4D\r\n");
  EXPECT_EQ(Ascii("we0099"), "F\r\n") << "device ID is read-only";
}

TEST_F(SimulatedReaderTest, CardCommandsAnswerLettersAndData) {
  Start("family=gemel-2,auto-start=off");
  EXPECT_EQ(Ascii("rb04"), "F\r\n") << "no login";
  // A refused key leaves the card unread but does not block the next login, which uses a key
  // stored in the reader.
  EXPECT_EQ(Ascii("l01A0A1A2A3A4A5"), "X\r\n");
  EXPECT_EQ(Ascii("l01BB\r"), "L\r\n") << "stored key, key B";
  EXPECT_EQ(Ascii("l01\r"), "L\r\n");
  // Block 04 belongs to sector 1, so the login holds for it, but it has no value format until wv
  // writes one.
  EXPECT_EQ(Ascii("rv04"), "I\r\n");
  EXPECT_EQ(Ascii("wv04000000FF"), "000000FF\r\n");
  // 000000FF less 00000100 is 255 - 256 = -1, shown in two's complement.
  EXPECT_EQ(Ascii("-0400000100"), "FFFFFFFF\r\n");
  EXPECT_EQ(Ascii("poff"), "POFF\r\n");
  // With the field off the card is not found, though it is still inserted; pon brings it back.
  EXPECT_EQ(Ascii("s"), "N\r\n");
  EXPECT_EQ(Ascii("pon"), "PON\r\n");
  EXPECT_EQ(Ascii("m\r"), "4A3B2C1D\r\n");
  reader_->Field().Remove();
  EXPECT_EQ(Ascii("l01\r"), "N\r\n");
}

TEST_F(SimulatedReaderTest, ContinuousReadStreamsEveryTimeoutStepUntilStopped) {
  Start("family=polyvant-1.1,auto-start=off");
  Ascii("wp0F03");
  EXPECT_EQ(Ascii("c"), "4A3B2C1D\r\n");
  scheduler_.Advance(1000ms);
  // Register 0F sets the pace: 03 gives three more reads in 1000 ms, which fits steps of 300 ms.
  // The default 0A in the next test gives one more in 1500 ms, which fits 1000 ms.
  EXPECT_EQ(line_.TakeText(), "4A3B2C1D\r\n4A3B2C1D\r\n4A3B2C1D\r\n");
  EXPECT_EQ(Ascii("v"), "") << "streaming readers listen for '.' only";
  EXPECT_EQ(Ascii("."), "");
  scheduler_.Advance(1000ms);
  EXPECT_EQ(line_.TakeText(), "");
  // Once streaming has stopped, the dot is just an unknown command.
  EXPECT_EQ(Ascii("."), "?\r\n");
}

TEST_F(SimulatedReaderTest, AutoStartStreamsAfterReset) {
  Start("family=polyvant-1.1");
  scheduler_.Advance(1500ms);
  EXPECT_EQ(line_.TakeText(), "4A3B2C1D\r\n") << "the first one came at power-up";
  EXPECT_EQ(Ascii("."), "");
  EXPECT_EQ(Ascii("x"), "Polyvant 1.12\r\n4A3B2C1D\r\n");
}

TEST_F(SimulatedReaderTest, FirmwareSwitchNeedsThePinAndResetsRegistersWithEepromFrames) {
  Start("family=polyvant-1.1,auto-start=off,pin=1234ABCD");
  EXPECT_EQ(Ascii("%FF"), "?\r\n");
  EXPECT_EQ(Ascii("%03"), "Bootloader 1.03\r\n");
  EXPECT_EQ(Ascii("%0200000000"), "F\r\n");
  // Moves register 0F off its default, so that the reset to 0A checked below can be seen.
  Ascii("wp0F77");
  EXPECT_EQ(Ascii("%021234ABCD"), "BL\r\n");
  // The bootloader talks in binary frames, so from here the same line needs Binary, up to the
  // restart.
  EXPECT_EQ(Binary(0x01, "v"), ReplyFrame("Bootloader 1.03"));
  std::string frame(249, '\x55');
  frame[0] = '\x07';
  EXPECT_EQ(Binary(0x01, frame), ReplyFrame("W"));
  EXPECT_EQ(reader_->Registers()->Read(0x0F), 0x0A) << "factory default";
  const std::vector<uint8_t> restart = Binary(0x01, "x");
  EXPECT_EQ(std::string(restart.begin(), restart.end()), "Polyvant 1.12\r\n4A3B2C1D\r\n")
      << "back in the application: ASCII, and the default Auto Start streams";
  EXPECT_EQ(Ascii("."), "");
  // Answered only because the dot before it ended the stream.
  EXPECT_EQ(Ascii("v"), "Polyvant 1.12\r\n");
}

TEST_F(SimulatedReaderTest, BootloaderTakesFramesThatBeginLikeItsCommands) {
  Start("family=bootloader-1,bootloader-frames=2");
  // A bootloader frame may start with a byte that is also a command, so the first byte alone
  // cannot decide. The 249-byte v is taken as firmware data, while the one-byte v further down is
  // a command.
  for (const char first : {'\x06', 'v'}) {
    std::string frame(249, 'x');
    frame[0] = first;
    EXPECT_EQ(Binary(0x01, frame), ReplyFrame(first == 'v' ? "R" : "W"));
  }
  EXPECT_EQ(Binary(0x01, "v"), ReplyFrame("Bootloader 1.03"));
  EXPECT_EQ(Binary(0x01, "qq"), ReplyFrame("?"));
}

TEST_F(SimulatedReaderTest, SamCommandReachesTheSlot) {
  Start("family=gemel-2.3,auto-start=off");
  // The e command carries a data length first, then three bytes of which the last matches the
  // speed (11 or 86), then the data. Here the length is 00, so the card is only activated.
  EXPECT_EQ(Ascii("e00091011"), "N\r\n") << "empty slot";
  reader_->Sam().Insert(std::make_unique<SimulatedSam>(SamConfig{}));
  EXPECT_EQ(Ascii("e00091011"), "3B95968131FE45545753414D54\r\n") << "answer to reset";
  EXPECT_EQ(Ascii("e04081011FF118668"), "FF118668\r\n") << "PPS to 86h";
  EXPECT_EQ(Ascii("e0508101100C101FE3E"), "F\r\n") << "sent at the old speed";
  EXPECT_EQ(Ascii("e0508108600C101FE3E"), "00E101FE1E\r\n") << "IFS";
  EXPECT_EQ(Ascii("e050810860000"), "?\r\n") << "the length disagrees";
  EXPECT_EQ(Ascii("e00020000"), "00\r\n") << "off";
  EXPECT_EQ(Ascii("e0508108600C101FE3E"), "F\r\n");
  // Activates the SAM again without a PPS, so it would answer at speed 11. The F after the reader
  // reset can then only come from the lost power, not from a wrong speed.
  Ascii("e00091011");
  EXPECT_EQ(Ascii("x"), "Gemel 2.30\r\n");
  EXPECT_EQ(Ascii("e0508101100C101FE3E"), "F\r\n") << "a reader reset powers the SAM down";
}

TEST_F(SimulatedReaderTest, HistoryShowsCommandsInBothProtocolsAlike) {
  Start("family=polyvant-1.1,auto-start=off");
  Ascii("rb04");
  Ascii("l01\r");
  Ascii("qq");
  // A carriage return is spelled out, unknown commands are kept too, and taking the history
  // empties it.
  EXPECT_EQ(reader_->TakeHistory(), "rb04 l01<CR> qq");
  EXPECT_EQ(reader_->TakeHistory(), "");
}

}  // namespace
}  // namespace sim
