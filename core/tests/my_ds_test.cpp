// my-d S command data in both protocols.
#include <gtest/gtest.h>

#include <string>

#include "core/cards/my_ds.h"

namespace {

using namespace cards::myds;

// The fields of one command and the complete data expected for them. The name also becomes the
// test's name, so it may hold just letters, digits and underscores.
struct CommandCase {
  const char* name;
  CommandFields fields;
  // True expects the bytes as hex text, false the raw bytes.
  bool ascii;
  std::string data;
};

class MyDsCommandTest : public testing::TestWithParam<CommandCase> {};

TEST_P(MyDsCommandTest, EncodesCountOptionUidCodeBlockAndData) {
  EXPECT_EQ(CommandData(GetParam().fields, GetParam().ascii), GetParam().data);
}

// The first byte counts what follows the option byte. For addressedWithMac that is 8 bytes of UID,
// 1 of code, 2 of block and 8 of data: 19, or 13 in hex. The option byte is 20, or 40 with the
// UID, plus 80 for the MAC. A halt ignores the typed data and sends one zero byte, so its count is
// 04. A block of two characters is sent twice, "05" as 05 05. Binary results with a zero byte need
// an explicit length, or the string would end there.
INSTANTIATE_TEST_SUITE_P(
    Commands, MyDsCommandTest,
    testing::Values(
        CommandCase{"readAscii", {false, false, "", Command::kRead, "2000", ""}, true, "0320102000"},
        CommandCase{"readBinary", {false, false, "", Command::kRead, "2000", ""}, false, std::string("\x03\x20\x10\x20\x00", 5)},
        CommandCase{"haltIgnoresData", {false, false, "", Command::kHalt, "2000", "AABBCC"}, true, "042050200000"},
        CommandCase{"addressedWithMac",
                    {true, true, "E002000011223344", Command::kWrite, "0100", "0102030405060708"},
                    true, "13C0E002000011223344300100" "0102030405060708"},
        CommandCase{"uidOnlyWhenAddressed", {false, true, "E002000011223344", Command::kWriteByte, "0000", "0AFF"},
                    true, "05A09000000AFF"},
        CommandCase{"twoCharacterBlockBinary", {false, false, "", Command::kRead, "05", ""}, false,
                    std::string("\x03\x20\x10\x05\x05", 5)},
        CommandCase{"restrictedWriteAndReread", {false, false, "", Command::kRestrictedWriteAndReread, "0002", "112233440000"},
                    true, "0920200002112233440000"},
        CommandCase{"writeAndReread", {false, false, "", Command::kWriteAndReread, "0002", ""}, true, "0320B00002"}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST(MyDsAuthenticationTest, OptionByteThenData) {
  // Unlike CommandData, this puts no count in front: the option byte comes first and the data
  // follows unchanged.
  EXPECT_EQ(AuthenticationData(false, kDefaultAuthenticationData, true), "200400030000000000000000");
  EXPECT_EQ(AuthenticationData(true, "0400", true), "400400");
  EXPECT_EQ(AuthenticationData(true, "0400", false), std::string("\x40\x04\x00", 3));
}

}  // namespace
