/*
 * Checks the frame layout in both directions: encoding a payload, and recovering its length from
 * the start and length bytes.
 */
#include "readerlib/binary_frame.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

std::vector<uint8_t> Payload(size_t size) {
  std::vector<uint8_t> payload(size);
  std::iota(payload.begin(), payload.end(), uint8_t{1});
  return payload;
}

TEST(BinaryFrame, DotCommandToEveryStation) {
  const std::vector<uint8_t> dot{'.'};
  // The check byte is the XOR of station, length and payload: 0xFF ^ 0x01 ^ 0x2E = 0xD0.
  EXPECT_EQ(EncodeBinaryFrame(0xFF, dot), (std::vector<uint8_t>{0x02, 0xFF, 0x01, 0x2E, 0xD0, 0x03}));
}

TEST(BinaryFrame, StartAndLengthBytesFollowPayloadSize) {
  struct Case { size_t size; uint8_t start; uint8_t length; };
  // The length byte is the size modulo 256, so the start byte tells 1 from 257 and 256 from 512:
  // 0x02 up to 256, 0x82 above.
  for (const Case& c : {Case{1, 0x02, 0x01}, Case{255, 0x02, 0xFF}, Case{256, 0x02, 0x00},
                        Case{257, 0x82, 0x01}, Case{512, 0x82, 0x00}}) {
    const auto frame = EncodeBinaryFrame(0x01, Payload(c.size));
    ASSERT_EQ(frame.size(), c.size + 5) << c.size;
    EXPECT_EQ(frame[0], c.start) << c.size;
    EXPECT_EQ(frame[2], c.length) << c.size;
    EXPECT_EQ(FramePayloadLength(frame[0], frame[2]), static_cast<int>(c.size));
    uint8_t check = 0;
    for (size_t i = 1; i < frame.size() - 2; ++i) check ^= frame[i];
    EXPECT_EQ(frame[frame.size() - 2], check) << c.size;
    EXPECT_EQ(frame.back(), 0x03);
  }
}

TEST(BinaryFrame, RefusesEmptyAndOversizePayloads) {
  EXPECT_TRUE(EncodeBinaryFrame(0x01, {}).empty());
  // 512 is the largest payload, so 513 is the first size refused.
  EXPECT_TRUE(EncodeBinaryFrame(0x01, Payload(513)).empty());
}

}  // namespace
