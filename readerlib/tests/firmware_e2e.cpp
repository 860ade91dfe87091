// Firmware update against a simulated reader that runs its application
// firmware: nothing is sent to it.
#include "readerlib/internal/firmware_image.h"
#include "readerlib/reader.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <vector>

using readerlib::BuildFirmwareImage;
using readerlib::FirmwareKey;
using readerlib::FirmwareKeyFromPassword;

namespace {

TEST(FirmwareUpdate, ApplicationFirmwareIsNoBootloader) {
  simtest::SimProcess sim({"--reader", "family=polyvant-1.1,protocol=binary,auto-start=off"});
  const ReaderPortSettings settings{9600, kProtocolBinary};
  CCommClass* channel = ReaderOpenPort(sim.port().c_str(), 0, &settings);
  CReaderClass* reader = ReaderIdentify(channel, kBroadcastStation, 0);
  const FirmwareKey key = FirmwareKeyFromPassword("s3cret");
  const std::vector<uint8_t> image = BuildFirmwareImage(std::vector<uint8_t>(600, 0x5A), key);
  // The result is the number of frames: 600 bytes in frames of 249 make two full ones and a third
  // with 102 bytes. The image itself is valid, so the refusal below cannot come from a bad
  // password or header.
  ASSERT_EQ(ReaderFirmwareBegin(reader, image.data(), static_cast<int32_t>(image.size()), key.data(), 3), 3);
  ReaderFirmwareRestart();
  // Empties the history of what identification sent; the query after the send then shows the bytes
  // of that call alone.
  sim.control("reader history");
  EXPECT_EQ(ReaderFirmwareSendBlock(reader), kFirmwareNoBootloader);
  EXPECT_EQ(sim.control("reader history"), "v") << "only the version request went out";
  ReaderRelease(reader);
  ReaderClosePort(channel);
}

}  // namespace
