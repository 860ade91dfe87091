// The Wiegand administration card layout: header flags, the settings
// blocks byte by byte, and the warnings of decoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cards/wiegand_card.h"

namespace {

using namespace cards::wiegand;

// The expected blocks below hold C9 29 after this key although their other fields differ, so the
// checksum depends on the key alone. Changing the key means changing those two bytes in both
// layouts.
const Key kKey = {0x7A, 0x93, 0xD1, 0xE6, 0x52, 0x0C};

// Bytes not listed stay zero, so the expected blocks also check that unused bytes are written as
// zero. The list must not be longer than a Block.
Block BlockOf(std::vector<uint8_t> bytes) {
  Block block{};
  std::copy(bytes.begin(), bytes.end(), block.begin());
  return block;
}

struct HeaderCase {
  const char* name;
  Header header;
  uint8_t flags;
};

class WiegandHeaderTest : public testing::TestWithParam<HeaderCase> {};

// Three signature bytes of A5 come first, then the flags and the version. Comparing the whole
// block also proves that the rest is zero.
TEST_P(WiegandHeaderTest, FlagsFollowOperationAndBlocks) {
  const HeaderCase& c = GetParam();
  const Block block = EncodeHeader(c.header);
  EXPECT_EQ(block, BlockOf({0xA5, 0xA5, 0xA5, c.flags, c.header.version}));
}

// The upper half of the flags holds the operation, 0x10 for update and 0x40 for reset. The lower
// half announces the blocks, 0x01 for user and 0x04 for administration. An update of both is 0x10
// + 0x01 + 0x04 = 0x15.
INSTANTIATE_TEST_SUITE_P(
    Operations, WiegandHeaderTest,
    testing::Values(HeaderCase{"updateBoth", {Operation::kUpdateSettings, true, true, 0}, 0x15},
                    HeaderCase{"updateUser", {Operation::kUpdateSettings, true, false, 1}, 0x11},
                    HeaderCase{"updateAdmin", {Operation::kUpdateSettings, false, true, 0}, 0x14},
                    HeaderCase{"resetNone", {Operation::kResetToDefault, false, false, 0}, 0x40},
                    // Get Version never announces blocks, whatever follows it.
                    HeaderCase{"getVersionBoth", {Operation::kGetVersion, true, true, 1}, 0x00}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

// When card is false the test ends after checking that nothing was decoded, so the remaining
// fields are mere fillers in those rows.
struct DecodeHeaderCase {
  const char* name;
  std::vector<uint8_t> bytes;
  bool card;
  Operation operation;
  bool user;
  bool admin;
  size_t warnings;
};

class WiegandDecodeHeaderTest : public testing::TestWithParam<DecodeHeaderCase> {};

TEST_P(WiegandDecodeHeaderTest, ReadsFlagsAndVersion) {
  const DecodeHeaderCase& c = GetParam();
  const auto decoded = DecodeHeader(c.bytes);
  ASSERT_EQ(decoded.has_value(), c.card);
  if (!c.card) return;
  EXPECT_EQ(decoded->value.operation, c.operation);
  EXPECT_EQ(decoded->value.user, c.user);
  EXPECT_EQ(decoded->value.admin, c.admin);
  // The index is valid because the rows marked as cards have five bytes; the row with four expects
  // no card and has returned above.
  EXPECT_EQ(decoded->value.version, c.bytes[4]);
  ASSERT_EQ(decoded->warnings.size(), c.warnings);
  // Both halves of the flags report the same text, so the number of warnings is what tells one
  // unknown half from two.
  for (const std::string& warning : decoded->warnings) EXPECT_EQ(warning, "Warning: Illegal command code found!");
}

// An unknown half falls back to the widest reading and adds one warning. 0x25 has the unknown
// command 2 and is read as an update, 0x12 has the unknown block value 2 and is read as both
// blocks, and 0x72 has both faults and gives two warnings. 0x05 is warned about as well, since
// blocks without a command are not a Get Version, whereas 0x00 is.
INSTANTIATE_TEST_SUITE_P(
    Flags, WiegandDecodeHeaderTest,
    testing::Values(
        DecodeHeaderCase{"getVersion", {0xA5, 0xA5, 0xA5, 0x00, 0x01}, true, Operation::kGetVersion, false, false, 0},
        DecodeHeaderCase{"updateUser", {0xA5, 0xA5, 0xA5, 0x11, 0x00}, true, Operation::kUpdateSettings, true, false, 0},
        DecodeHeaderCase{"resetAdmin", {0xA5, 0xA5, 0xA5, 0x44, 0x00}, true, Operation::kResetToDefault, false, true, 0},
        DecodeHeaderCase{"unknownCommand", {0xA5, 0xA5, 0xA5, 0x25, 0x00}, true, Operation::kUpdateSettings, true, true, 1},
        DecodeHeaderCase{"blocksWithoutCommand", {0xA5, 0xA5, 0xA5, 0x05, 0x00}, true, Operation::kUpdateSettings, true, true, 1},
        DecodeHeaderCase{"resetWithoutBlocks", {0xA5, 0xA5, 0xA5, 0x40, 0x00}, true, Operation::kResetToDefault, false, false, 0},
        DecodeHeaderCase{"unknownBlocks", {0xA5, 0xA5, 0xA5, 0x12, 0x00}, true, Operation::kUpdateSettings, true, true, 1},
        DecodeHeaderCase{"bothUnknown", {0xA5, 0xA5, 0xA5, 0x72, 0x00}, true, Operation::kUpdateSettings, true, true, 2},
        DecodeHeaderCase{"noSignature", {0xA5, 0xA5, 0xA4, 0x15, 0x00}, false, {}, false, false, 0},
        DecodeHeaderCase{"tooShort", {0xA5, 0xA5, 0xA5, 0x15}, false, {}, false, false, 0},
        DecodeHeaderCase{"empty", {}, false, {}, false, false, 0}),
    [](const testing::TestParamInfo<DecodeHeaderCase>& info) { return std::string(info.param.name); });

// Bytes 0 to 5 are the key, 6 and 7 its checksum, 8 the key type with 2 for B. Bits, start, beep
// and mode follow at 11 to 14, and byte 15 stays zero.
TEST(WiegandSettingsTest, UserBlockLaysOutEveryField) {
  const UserSettings settings{kKey, KeyType::kB, 0x02, 0x01, 0x28, 0x10, Beep::kErrorIgnored, 2};
  EXPECT_EQ(EncodeUser(settings),
            BlockOf({0x7A, 0x93, 0xD1, 0xE6, 0x52, 0x0C, 0xC9, 0x29, 0x02, 0x02, 0x01, 0x28, 0x10, 0x10, 0x02, 0x00}));
  const auto decoded = DecodeUser(EncodeUser(settings), true);
  EXPECT_TRUE(decoded.warnings.empty());
  EXPECT_EQ(decoded.value.key, kKey);
  EXPECT_EQ(decoded.value.keyType, KeyType::kB);
  EXPECT_EQ(decoded.value.beep, Beep::kErrorIgnored);
  EXPECT_EQ(decoded.value.mode, 2);
  EXPECT_EQ(decoded.value.bits, 0x28);
  EXPECT_EQ(decoded.value.start, 0x10);
}

// The key, checksum and key type sit at the same offsets as in the user block, with 1 for key type
// A. The sector follows at byte 9.
TEST(WiegandSettingsTest, AdminBlockLaysOutEveryField) {
  const AdminSettings settings{kKey, KeyType::kA, 0x01};
  EXPECT_EQ(EncodeAdmin(settings), BlockOf({0x7A, 0x93, 0xD1, 0xE6, 0x52, 0x0C, 0xC9, 0x29, 0x01, 0x01}));
  const auto decoded = DecodeAdmin(EncodeAdmin(settings));
  EXPECT_TRUE(decoded.warnings.empty());
  EXPECT_EQ(decoded.value.sector, 1);
}

// The sectors tested have four blocks each, so sector 15 starts at 15 * 4 = 60.
TEST(WiegandSettingsTest, FirstBlockIsTheSectorsFirst) {
  EXPECT_EQ(FirstBlock(0), 0);
  EXPECT_EQ(FirstBlock(1), 4);
  EXPECT_EQ(FirstBlock(15), 60);
}

// One byte of a valid user block is replaced at offset; warnings is the complete list expected
// from decoding the result, and an empty list means the value is accepted.
struct UserWarningCase {
  const char* name;
  int offset;
  uint8_t value;
  bool withMode;
  std::vector<std::string> warnings;
};

class WiegandUserWarningTest : public testing::TestWithParam<UserWarningCase> {};

TEST_P(WiegandUserWarningTest, WarnsAndReadsADefault) {
  const UserWarningCase& c = GetParam();
  // This block decodes without warnings, so a warning in the result comes from the one byte
  // changed below. Its 0x28 bits are the 40 that the start position cases add to.
  Block block = EncodeUser({kKey, KeyType::kA, 0, 0, 0x28, 0x00, Beep::kOn, 1});
  block[static_cast<size_t>(c.offset)] = c.value;
  const auto decoded = DecodeUser(block, c.withMode);
  EXPECT_EQ(decoded.warnings, c.warnings);
}

// The checksum warning needs both bytes to differ: a changed key alters both, while a single wrong
// byte passes. Bits and start may add up to 128 at most: 40 + 0x58 (88) = 128 is accepted, 40 +
// 0x60 (96) = 136 is not. The mode byte is checked only when withMode is true.
INSTANTIATE_TEST_SUITE_P(
    Values, WiegandUserWarningTest,
    testing::Values(
        UserWarningCase{"keyChangedCrcWrongInBothBytes", 0, 0x7B, true, {"Warning: Wrong CRC detected!"}},
        UserWarningCase{"crcOneByteWrongIsTolerated", 7, 0x00, true, {}},
        UserWarningCase{"keyType", 8, 0x03, true, {"Warning: Wrong User Key type!"}},
        UserWarningCase{"bitsAndStartOver128", 12, 0x60, true, {"Warning: Bits and Startpos are > 128!"}},
        UserWarningCase{"bitsAndStartAt128", 12, 0x58, true, {}},
        UserWarningCase{"beep", 13, 0x02, true, {"Warning: Wrong Beep value!"}},
        UserWarningCase{"mode", 14, 0x03, true, {"Warning: Wrong Mode value!"}},
        UserWarningCase{"modeIgnoredWithoutVersion01", 14, 0x03, false, {}}),
    [](const testing::TestParamInfo<UserWarningCase>& info) { return std::string(info.param.name); });

// The block starts with key type B, beep on and mode 2, all different from the defaults, so the
// values expected below can come only from the fallback.
TEST(WiegandSettingsTest, WrongValuesReadAsTheirDefaults) {
  Block block = EncodeUser({kKey, KeyType::kB, 0, 0, 0, 0, Beep::kOn, 2});
  block[8] = 0x07;
  block[13] = 0x55;
  block[14] = 0x09;
  const auto decoded = DecodeUser(block, true);
  EXPECT_EQ(decoded.value.keyType, KeyType::kA);
  EXPECT_EQ(decoded.value.beep, Beep::kOff);
  EXPECT_EQ(decoded.value.mode, 0);
}

TEST(WiegandSettingsTest, AdminKeyTypeHasItsOwnWarning) {
  Block block = EncodeAdmin({kKey, KeyType::kB, 3});
  // Key types are stored as 1 and 2, so zero is not a valid one. The key itself is untouched,
  // which keeps the checksum right and leaves a single warning.
  block[8] = 0x00;
  const auto decoded = DecodeAdmin(block);
  EXPECT_EQ(decoded.warnings, std::vector<std::string>{"Warning: Wrong Administration Key type!"});
  EXPECT_EQ(decoded.value.keyType, KeyType::kA);
}

}  // namespace
