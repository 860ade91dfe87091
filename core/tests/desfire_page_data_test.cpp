/*
 * Checks how command parameters are encoded and replies decoded in the ASCII and binary protocols.
 * ASCII buffers hold text closed by a zero, binary ones a count byte followed by that many bytes.
 * The same ids must come out of both forms as the same strings. The decoders get a bare pointer
 * without a length, so the protocol flag decides how the end of the data is found.
 */
#include "core/cards/desfire_page_data.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// memcpy leaves out the closing zero; the zero-filled array supplies it, as long as the text is
// shorter than the buffer.
std::array<uint8_t, 1025> Ascii(const char* text) {
  std::array<uint8_t, 1025> buffer{};
  std::memcpy(buffer.data(), text, std::strlen(text));
  return buffer;
}

// The count covers the bytes after it, not itself, and has to fit in one byte, so at most 255
// bytes can be described.
std::array<uint8_t, 1025> Counted(std::vector<uint8_t> bytes) {
  std::array<uint8_t, 1025> buffer{};
  buffer[0] = static_cast<uint8_t>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), buffer.begin() + 1);
  return buffer;
}

TEST(CommandInput, AsciiIsTheTextWithItsZero) {
  EXPECT_EQ(desfirepage::CommandInput("0100EEEE", false), (std::vector<uint8_t>{'0', '1', '0', '0', 'E', 'E', 'E', 'E', 0}));
  EXPECT_EQ(desfirepage::CommandInput("", false), std::vector<uint8_t>{0});
}

// The count is taken after the hex conversion: "0102" is two bytes, not four. Empty text still
// sends a count of zero.
TEST(CommandInput, BinaryIsCounted) {
  EXPECT_EQ(desfirepage::CommandInput("0102", true), (std::vector<uint8_t>{0x02, 0x01, 0x02}));
  EXPECT_EQ(desfirepage::CommandInput("", true), std::vector<uint8_t>{0x00});
}

// One reply is read in two ways, as three-byte application ids and as one-byte file ids. The
// leading status 00 belongs to neither, so "00112233445566" gives two applications or six files.
struct ListCase {
  const char* name;
  bool binary;
  std::array<uint8_t, 1025> output;
  Strings applications;
  Strings files;
};

class ListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListTest, ReadsTheIds) {
  const ListCase& list = GetParam();
  EXPECT_EQ(desfirepage::ApplicationIds(list.output.data(), list.binary), list.applications);
  EXPECT_EQ(desfirepage::FileIds(list.output.data(), list.binary), list.files);
}

// A reply that does not start with status 00, such as "DAE" or "X", gives empty lists and no
// error.
INSTANTIATE_TEST_SUITE_P(
    Replies, ListTest,
    ::testing::Values(
        ListCase{"AsciiTwoApplications", false, Ascii("00112233445566"), {"112233", "445566"},
                 {"11", "22", "33", "44", "55", "66"}},
        ListCase{"AsciiStatusOnly", false, Ascii("00"), {}, {}},
        ListCase{"AsciiErrorStatus", false, Ascii("DAE"), {}, {}},
        ListCase{"AsciiMarker", false, Ascii("X"), {}, {}},
        ListCase{"BinaryTwoApplications", true, Counted({0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}),
                 {"112233", "445566"}, {"11", "22", "33", "44", "55", "66"}},
        ListCase{"BinaryStatusOnly", true, Counted({0x00}), {}, {}},
        ListCase{"BinaryErrorStatus", true, Counted({'D', 0xAE}), {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EchoesMode, ComparesWithTheMode) {
  EXPECT_TRUE(desfirepage::EchoesMode(Ascii("02").data(), 2, false));
  EXPECT_FALSE(desfirepage::EchoesMode(Ascii("00").data(), 2, false));
  EXPECT_FALSE(desfirepage::EchoesMode(Ascii("F").data(), 2, false));
  EXPECT_TRUE(desfirepage::EchoesMode(Counted({0x03}).data(), 3, true));
  // The first byte matches the mode, but the count of 2 shows a longer reply, which is no echo.
  EXPECT_FALSE(desfirepage::EchoesMode(Counted({0x03, 0x00}).data(), 3, true));
}

TEST(TransmissionFactor, FollowsReaderAndSam) {
  EXPECT_EQ(desfirepage::TransmissionFactor(false, true), 0x86);
  EXPECT_EQ(desfirepage::TransmissionFactor(true, true), 0x18);
  EXPECT_EQ(desfirepage::TransmissionFactor(true, false), 0x84);
}

TEST(ReplyOf, ShowsTextOrCountedBytes) {
  EXPECT_EQ(desfirepage::ReplyOf(Ascii("00ABC").data(), false), "00ABC");
  const auto counted = Counted({0x00, 0x41});
  // The length comes from the count, so the zero byte in front is part of the reply and does not
  // end it.
  EXPECT_EQ(desfirepage::ReplyOf(counted.data(), true), std::string("\x00\x41", 2));
}

}  // namespace
