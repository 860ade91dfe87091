// The CRC-16 of ISO/IEC 13239 against the published check value and the
// Jewel and Wiegand vectors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cards/iso13239_crc.h"

namespace {

struct CrcCase {
  const char* name;
  std::vector<uint8_t> data;
  uint16_t crc;
};

class Iso13239CrcTest : public testing::TestWithParam<CrcCase> {};

TEST_P(Iso13239CrcTest, MatchesTheKnownValue) {
  const CrcCase& c = GetParam();
  EXPECT_EQ(cards::Iso13239Crc(c.data), c.crc);
  const auto bytes = cards::Iso13239CrcBytes(c.data);
  EXPECT_EQ(bytes[0], c.crc & 0xFF) << "low byte first";
  EXPECT_EQ(bytes[1], c.crc >> 8);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, Iso13239CrcTest,
    testing::Values(
        // The catalogue check value of CRC-16/X-25 over "123456789".
        CrcCase{"check", {'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0x906E},
        CrcCase{"empty", {}, 0x0000},
        // The Jewel RID command and a READ of address 08 from UID 01020304.
        CrcCase{"jewelRid", {0x78, 0, 0, 0, 0, 0, 0}, 0x43D0},
        CrcCase{"jewelRead", {0x01, 0x08, 0x00, 0x01, 0x02, 0x03, 0x04}, 0xF7B2},
        CrcCase{"wiegandKey", {0x7A, 0x93, 0xD1, 0xE6, 0x52, 0x0C}, 0x29C9}),
    [](const testing::TestParamInfo<CrcCase>& info) { return std::string(info.param.name); });

}  // namespace
