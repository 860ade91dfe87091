/*
 * Checks that a table of macros survives the way into file text and back. ParseMacroText accepts
 * any text and makes the best of it, while FormatMacroText refuses entries that would read back
 * differently and returns an error text instead. WithFolders stands between the two: it gives keys
 * without a folder the folder "Other", after which a parsed table can be saved. WriteMacroFile and
 * ReadMacroFile are tested on real files in a scratch directory.
 */
#include "core/terminal/macro_file.h"

#include <gtest/gtest.h>

#include <random>

#include "scratch_directory.h"
#include "core/settings/file_io.h"

namespace {

using macros::MacroLines;
using macros::MacroTable;
using Lines = std::vector<std::string>;

// A record is the key in brackets, then one line for each command, then an empty line that closes
// it. Line ends are CR LF on every platform.
constexpr std::string_view kExampleFile = "[Test:Read]\r\nselect\r\nread block:04\r\n\r\n";

TEST(MacroFile, WritesTheExampleRecord) {
  const MacroTable table{{"Test:Read", Lines{"select", "read block:04"}}};
  EXPECT_EQ(macros::FormatMacroText(table).value(), kExampleFile);
  EXPECT_EQ(macros::ParseMacroText(kExampleFile), table);
}

TEST(MacroFile, MacroWithoutLinesIsItsKeyAndAnEmptyLine) {
  // A macro without commands is stored as a missing value, not as an empty list, and reading must
  // give that same form back or the comparison fails.
  const MacroTable table{{"Mifare:Empty", std::nullopt}, {"Mifare:Login", Lines{"login:00"}}};
  const std::string text = macros::FormatMacroText(table).value();
  EXPECT_EQ(text, "[Mifare:Empty]\r\n\r\n[Mifare:Login]\r\nlogin:00\r\n\r\n");
  EXPECT_EQ(macros::ParseMacroText(text), table);
}

struct ParseCase {
  const char* name;
  std::string_view text;
  MacroTable table;

  // GoogleTest finds this function by argument lookup and prints the row's name instead of dumping
  // its raw bytes.
  friend void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }
};

class MacroParsing : public testing::TestWithParam<ParseCase> {};

TEST_P(MacroParsing, GivesTheTable) { EXPECT_EQ(macros::ParseMacroText(GetParam().text), GetParam().table); }

// Brackets merely cut the text into pieces, which are taken in turn as key and body. That explains
// "notes[A:B]": the text before the bracket becomes the key, "A:B" its body, and "select" the next
// key, without a body. A body is trimmed as a whole before it is divided into lines, so the blanks
// before "select" and after "led red" go while those around the inner line stay.
INSTANTIATE_TEST_SUITE_P(
    ReadingRules, MacroParsing,
    testing::Values(
        ParseCase{"EmptyText", "", {}},
        ParseCase{"BlankLinesBetweenCommandsAreDropped",
                  "[A:B]\r\nselect\r\n\r\n\r\nread block:04\r\n\r\n",
                  {{"A:B", Lines{"select", "read block:04"}}}},
        ParseCase{"OnlyBlankLinesMeanNoLines", "[A:B]\r\n\r\n\r\n", {{"A:B", std::nullopt}}},
        ParseCase{"KeyAndBodyAreTrimmedButInnerLinesKeepTheirBlanks",
                  "[ A:B ]\r\n  select\r\n   read block:04 \r\n  led red  \r\n",
                  {{"A:B", Lines{"select", "   read block:04 ", "  led red"}}}},
        ParseCase{"AnyLineEnd", "[A:B]\nselect\rreset\r\n", {{"A:B", Lines{"select", "reset"}}}},
        ParseCase{"LaterDuplicateWins", "[A:B]\r\nold\r\n\r\n[A:B]\r\nnew\r\n\r\n", {{"A:B", Lines{"new"}}}},
        ParseCase{"KeyWithoutFolderIsKeptAsItIs", "[Demo]\r\nselect\r\nreset\r\n\r\n",
                  {{"Demo", Lines{"select", "reset"}}}},
        ParseCase{"TextBeforeTheFirstBracketIsAKey", "notes[A:B]\r\nselect\r\n",
                  {{"notes", Lines{"A:B"}}, {"select", std::nullopt}}},
        ParseCase{"TruncatedAfterTheKey", "[A:B", {{"A:B", std::nullopt}}}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(MacroHandOver, KeysWithoutFolderMoveToOther) {
  const MacroTable fromFile = macros::ParseMacroText("[Demo]\r\nselect\r\nreset\r\n\r\n");
  const MacroTable forDialog = macros::WithFolders(fromFile);

  EXPECT_EQ(forDialog, (MacroTable{{"Other:Demo", Lines{"select", "reset"}}}));
  EXPECT_EQ(macros::FormatMacroText(forDialog).value(), "[Other:Demo]\r\nselect\r\nreset\r\n\r\n");
}

TEST(MacroHandOver, MacroAlreadyInOtherIsKept) {
  // Moving "Demo" would give "Other:Demo", which exists already. The macro in the folder wins and
  // the one without a folder is dropped, so the result has two entries.
  const MacroTable table{{"Demo", Lines{"from hand-written key"}},
                         {"Other:Demo", Lines{"from folder"}},
                         {"Test:Read", std::nullopt}};
  EXPECT_EQ(macros::WithFolders(table),
            (MacroTable{{"Other:Demo", Lines{"from folder"}}, {"Test:Read", std::nullopt}}));
}

TEST(MacroFile, RefusesEntriesThatWouldNotReadBack) {
  // A bracket in a key or line would be read as a divider, an empty key would be lost, and a line
  // holding CR LF would come back as two lines.
  const MacroTable refused[] = {
      {{"A:[B]", Lines{"select"}}},
      {{"", Lines{"select"}}},
      {{"A:B", Lines{"select", "read [block]"}}},
      {{"A:B", Lines{"select\r\nreset"}}},
  };
  for (const MacroTable& table : refused) {
    const auto text = macros::FormatMacroText(table);
    ASSERT_FALSE(text) << table.begin()->first;
    EXPECT_NE(text.error().find("cannot be stored"), std::string::npos);
  }
}

TEST(MacroFile, SavedTableReadsBackAndReplacesTheOldFile) {
  ScratchDirectory dir;
  const auto path = macros::MacroFilePath(dir.path());
  EXPECT_EQ(path.filename(), "Tagwright.mac");
  // The old file holds a macro that the new table lacks, so the comparison at the end would show
  // any text left over from it.
  WriteTestFile(path, "[Old:Macro]\r\nselect\r\n\r\n");

  const MacroTable table{{"Mifare:Login", Lines{"(Login)login:00", "::sleep 500", "read block:04"}},
                         {"Mifare:Empty", std::nullopt},
                         {"ISO:Wake", Lines{"iso wupa"}}};
  ASSERT_TRUE(macros::WriteMacroFile(path, table));

  const auto read = macros::ReadMacroFile(path);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read.value(), table);
}

TEST(MacroFile, MissingFileGivesAnEmptyTableOtherFailuresAnError) {
  ScratchDirectory dir;
  const auto missing = macros::ReadMacroFile(dir / "Tagwright.mac");
  // A missing file counts as a table without macros and is a success, so callers need no check of
  // their own before the first save.
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_TRUE(missing.value().empty());

  // The path names a directory, which exists but cannot be read as a file.
  EXPECT_FALSE(macros::ReadMacroFile(dir.path()));

  WriteTestFile(dir / "huge.mac", "");
  // One byte above the limit is enough to be refused. Resizing sets the length without the test
  // having to write the content.
  std::filesystem::resize_file(dir / "huge.mac", fileio::kMaxFormatFileSize + 1);
  EXPECT_FALSE(macros::ReadMacroFile(dir / "huge.mac"));
}

TEST(MacroFileRobustness, GarbageParsesIntoATableThatSavesAndReadsBack) {
  // The fixed seed repeats the same inputs on every run, so a failing round can be reproduced.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 200; ++round) {
    std::string garbage(static_cast<std::size_t>(random() % 4096), '\0');
    for (char& c : garbage) c = static_cast<char>(byte(random));
    // Random bytes seldom hit the characters that matter to the format, so every fifth one is
    // replaced by a bracket, line end, blank or colon. The remainder of 6 matches the six
    // characters in the literal.
    for (std::size_t i = 0; i < garbage.size(); i += 5) garbage[i] = "[]\r\n :"[random() % 6];

    MacroTable table = macros::ParseMacroText(garbage);
    // A piece of white space only gives an empty key, which cannot be
    // stored; the hand-over turns it into "Other:".
    table = macros::WithFolders(table);
    const auto text = macros::FormatMacroText(table);
    ASSERT_TRUE(text) << text.error();
    // The table is compared, not the text: parsing garbage loses blank lines and duplicates, but
    // what has been parsed once must stay the same from then on.
    EXPECT_EQ(macros::ParseMacroText(text.value()), table);
  }
}

// No time is measured. With 8 MiB of input, work that grows with the square of the length would
// show as a test that hardly ends.
TEST(MacroFileRobustness, LargePathologicalInputStaysLinear) {
  const std::size_t size = 8u * 1024u * 1024u;
  EXPECT_TRUE(macros::ParseMacroText(std::string(size, '[')).empty());
  EXPECT_EQ(macros::ParseMacroText("[A:B]" + std::string(size, '\n')), (MacroTable{{"A:B", std::nullopt}}));
  const MacroTable lines = macros::ParseMacroText("[A:B]" + std::string(size, 'x') + "\r\ny");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines.at("A:B")->size(), 2u);
}

}  // namespace
