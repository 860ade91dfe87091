// The DESFire card, the SAM and the bootloader of the simulator as a
// program: through the pseudo-terminal and the control channel.
#include <gtest/gtest.h>

#include "readerlib/internal/firmware_image.h"
#include "raw_port.h"
#include "readerlib/reader.h"
#include "sim_process.h"

namespace sim {
namespace {

TEST(SimCardsE2eTest, DesfireCardAnswersTheTransparentCommand) {
  simtest::SimProcess sim({"--reader", "family=polyvant-1.1,auto-start=off", "--card", "desfire"});
  RawPort port(sim.port());
  port.Write("s");
  EXPECT_EQ(port.ReadLine(), "04A1B2C3D4E5F6\r\n");
  port.Write("t020F0260");
  EXPECT_EQ(port.ReadLine(), "0902AF04010100021805\r\n") << "Get Version, first frame";
  // The block number alternates, 02 and then 03, and the card repeats it after the length 09. AF
  // in a reply says that another frame is waiting; AF in a request fetches it.
  port.Write("t020F03AF");
  EXPECT_EQ(port.ReadLine(), "0903AF04010100061805\r\n");
  EXPECT_EQ(sim.control("reader history"), "s t020F0260 t020F03AF");

  sim.control("card desfire-app 112233 0F 2 00112233445566778899AABBCCDDEEFF");
  // The dump gives key versions, not keys. 55 is made of the lowest bits of the key's first eight
  // bytes: 00 11 22 33 44 55 66 77 give 0 1 0 1 0 1 0 1.
  EXPECT_EQ(sim.control("card desfire-dump"),
            "master settings=0F version=00 free=4096; app=112233 settings=0F keys=2 versions=55,55");
  EXPECT_THROW(sim.control("card desfire-app 112233 0F 2"), std::runtime_error) << "exists";
  // Takes the place of the DESFire card, so the dump finds a card of another type and is refused.
  sim.control("card present mifare1k");
  EXPECT_THROW(sim.control("card desfire-dump"), std::runtime_error);
}

TEST(SimCardsE2eTest, SamSlotsOfReadersThatHaveThem) {
  simtest::SimProcess sim({"--reader", "family=polyvant-1.1,auto-start=off", "--reader",
                           "family=kelvo-1,baud=19200,auto-start=off", "--sam", "on"});
  RawPort port(sim.port());
  port.Write("e00091011");
  EXPECT_EQ(port.ReadLine(), "3B95968131FE45545753414D54\r\n");
  EXPECT_EQ(sim.control("sam get-entry 00"), std::string(96, '0') + "000000000000FF07000102");
  EXPECT_THROW(sim.control("reader station=02 sam insert"), std::runtime_error) << "Kelvo has no SAM slot";
  sim.control("sam remove");
  port.Write("e00091011");
  EXPECT_EQ(port.ReadLine(), "N\r\n");
  // Against the first answer, 86 replaces 96, and 91 replaces 81 to announce one more byte, 81.
  // The last byte is the XOR of those after 3B, hence D5 in place of 54.
  sim.control("sam insert speed=86 uid=04000000000001");
  port.Write("e00091011");
  EXPECT_EQ(port.ReadLine(), "3B9586918131FE45545753414DD5\r\n") << "specific mode at 86h";
}

// A whole image made by the image builder ends with "R" when the bootloader
// knows its number of frames; injected faults end a transfer early.
TEST(SimCardsE2eTest, BootloaderTakesAWholeImageAndInjectsFaults) {
  simtest::SimProcess sim({"--reader", "family=bootloader-1,bootloader-frames=3"});
  const ReaderPortSettings settings{9600, kProtocolBinary};
  CCommClass* channel = ReaderOpenPort(sim.port().c_str(), 0, &settings);
  ASSERT_NE(channel, nullptr);
  CReaderClass* reader = ReaderIdentify(channel, kBroadcastStation, 0);
  // Three whole frames, matching bootloader-frames=3, so that the third block is answered as the
  // last.
  std::vector<uint8_t> plain(3 * readerlib::kFirmwareFrameSize, 0x5A);
  plain[readerlib::kFirmwareFrameSize] = 'v';
  const readerlib::FirmwareKey key = readerlib::FirmwareKeyFromPassword("TagwrightTest");
  const std::vector<uint8_t> image = readerlib::BuildFirmwareImage(plain, key);
  ASSERT_EQ(ReaderFirmwareBegin(reader, image.data(), static_cast<int32_t>(image.size()), key.data(),
                                kFirmwareWriteProgram),
            3);
  struct Case {
    const char* fault;
    std::vector<uint8_t> results;
  };
  // An injected error shows up on the first block, and the case sends no more after it. The silent
  // fault gives the same three results as no fault.
  const Case cases[] = {
      {nullptr, {kFirmwareFrameWritten, kFirmwareFrameWritten, kFirmwareComplete}},
      {"fault bootloader X", {kFirmwareTypeMismatch}},
      {"fault bootloader F", {kFirmwareFrameError}},
      {"fault bootloader E", {kFirmwareUpdateError}},
      {"fault bootloader silent", {kFirmwareFrameWritten, kFirmwareFrameWritten, kFirmwareComplete}},
  };
  for (const Case& c : cases) {
    if (c.fault) sim.control(c.fault);
    // Goes back to the first block of the image given to ReaderFirmwareBegin, so the cases share
    // one preparation.
    ReaderFirmwareRestart();
    for (uint8_t expected : c.results) EXPECT_EQ(ReaderFirmwareSendBlock(reader), expected) << (c.fault ? c.fault : "");
  }
  // The reader was identified on this channel, so it is released before the channel closes.
  ReaderRelease(reader);
  ReaderClosePort(channel);
}

}  // namespace
}  // namespace sim
