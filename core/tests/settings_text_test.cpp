/*
 * Pins the text format of the settings files from both ends. SettingsWriter builds a text through
 * calls made in file order, and its output is either compared byte by byte or handed to
 * SettingsSection::Find, whose result answers Value and Number lookups. Hand-written texts cover
 * what the writer would not produce, such as other case, stray blanks and duplicates. The last
 * tests feed cut, random and very large input, where the main demand is that loading ends without
 * a crash.
 */
#include "core/settings/settings_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "scratch_directory.h"
#include "core/settings/settings_writer.h"

namespace {

using settings::SettingsSection;
using settings::SettingsWriter;

// Calls turn into lines in the order they are made. An empty text still gets the blank after the
// equals sign, which the reader needs to see an empty value. Hex bytes are two upper-case digits
// without a prefix, so 0x0B becomes 0B.
TEST(SettingsWriter, WritesTheExactBytesOfASection) {
  SettingsWriter writer;
  writer.Heading("StandardOperations");
  writer.Text("Sector", "05");
  writer.Text("Key", "");
  writer.Number("UserPort", 1);
  writer.EmptyLine();
  writer.Number("Command", -1);
  writer.HexByte("Register_2_0", 0x5A);
  writer.HexByte("Protocol_0", 0x0B);
  writer.EmptyLine();

  EXPECT_EQ(writer.text(),
            "[StandardOperations]\r\n"
            "Sector = 05\r\n"
            "Key = \r\n"
            "UserPort = 1\r\n"
            "\r\n"
            "Command = -1\r\n"
            "Register_2_0 = 5A\r\n"
            "Protocol_0 = 0B\r\n"
            "\r\n");
}

TEST(SettingsWriter, LeavesOutCharactersThatWouldSplitTheFile) {
  SettingsWriter writer;
  writer.Heading("JewelTag");
  // Brackets, the equals sign and the line end are dropped, not escaped, so these characters are
  // lost for good: 0[1]=2, line end, 3 reads back as 0123.
  writer.Text("Data", "0[1]=2\r\n3");
  writer.Heading("Terminal");
  writer.Number("Loop", 1);

  const std::optional<SettingsSection> jewel = SettingsSection::Find(writer.text(), "JewelTag");
  ASSERT_TRUE(jewel);
  EXPECT_EQ(jewel->Value("Data"), "0123");
  EXPECT_TRUE(SettingsSection::Find(writer.text(), "Terminal")) << "the next section must still be found";
}

// An empty value and std::nullopt differ here: the first means the key is there with nothing after
// it, the second that the section has no such key.
struct LoadCase {
  const char* name;
  const char* text;
  const char* section;
  const char* key;
  std::optional<std::string> value;

  // GoogleTest finds this through argument-dependent lookup and prints the case name instead of
  // the raw bytes of the struct.
  friend void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }
};

class SettingsLoading : public testing::TestWithParam<LoadCase> {};

TEST_P(SettingsLoading, FindsTheValue) {
  const LoadCase& c = GetParam();
  const std::optional<SettingsSection> section = SettingsSection::Find(c.text, c.section);
  // Stops the test here, because the next line dereferences the optional.
  ASSERT_TRUE(section) << "section " << c.section << " not found";
  EXPECT_EQ(section->Value(c.key), c.value);
}

// Blanks inside names and values are dropped and case is ignored in names. Among equal keys the
// last wins, but among equal sections the first. The blank after the equals sign matters: in "UID
// =" directly followed by a line end, the reader goes on to the next line and takes Add as the
// value of UID, which leaves 04 without a key and Add missing. The case names become test names,
// so they must be unique and use letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, SettingsLoading,
    testing::Values(
        LoadCase{"HeadingWithBlanksAndOtherCase", "[ standard OPERATIONS ]\r\nsector=05\r\n", "StandardOperations",
                 "Sector", "05"},
        LoadCase{"KeyInOtherCaseWithBlanks", "[Register]\r\nregister_2_0 = 5A\r\n", "Register", "Register_2_0", "5A"},
        LoadCase{"KeyWithInnerBlanks", "[Register]\r\nRegister _2_ 0=5A\r\n", "Register", "Register_2_0", "5A"},
        LoadCase{"BlanksBetweenHexPairs", "[Ticketing]\r\nKey = A0 A1 A2  A3\r\n", "Ticketing", "Key", "A0A1A2A3"},
        LoadCase{"EmptyValueAsWritten", "[JewelTag]\r\nUID = \r\nAdd = 04\r\n", "JewelTag", "UID", ""},
        LoadCase{"EntryAfterAnEmptyValue", "[JewelTag]\r\nUID = \r\nAdd = 04\r\n", "JewelTag", "Add", "04"},
        LoadCase{"HandWrittenKeyWithoutBlankTakesNextKey", "[JewelTag]\r\nUID =\r\nAdd = 04\r\n", "JewelTag", "UID",
                 "Add"},
        LoadCase{"HandWrittenQuirkLeavesTheNextEntryUnpaired", "[JewelTag]\r\nUID =\r\nAdd = 04\r\n", "JewelTag",
                 "Add", std::nullopt},
        LoadCase{"LaterDuplicateWins", "[KSW]\r\nLowTemp = 10\r\nlowtemp = 20\r\n", "KSW", "LowTemp", "20"},
        LoadCase{"UnixLineEnds", "[Firmware]\nWriteEEPROM = 1\n", "Firmware", "WriteEEPROM", "1"},
        LoadCase{"ValueStopsAtNextHeading", "[KSW]\r\nLowTemp = 10\r\n[Ticketing]\r\nValue = 5\r\n", "KSW", "Value",
                 std::nullopt},
        LoadCase{"FirstOfTwoSectionsIsRead", "[Terminal]\r\nLoop = 1\r\n[Terminal]\r\nLoop = 0\r\n", "Terminal",
                 "Loop", "1"},
        LoadCase{"NameWithHyphen", "[My D-S]\r\nUID = 01\r\n", "MyD-S", "UID", "01"},
        LoadCase{"HeadingAtTheEndGivesAnEmptySection", "[Firmware]", "Firmware", "WriteEEPROM", std::nullopt}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST(SettingsLoadingFailures, MissingSectionAndEmptyFileAreReportedAsMissing) {
  EXPECT_FALSE(SettingsSection::Find("[Register]\r\nProtocol_0 = 0B\r\n", "Terminal"));
  for (std::string_view name : settings::kSectionNames) EXPECT_FALSE(SettingsSection::Find("", name)) << name;
  EXPECT_FALSE(SettingsSection::Find("[Register", "Terminal"));
  EXPECT_FALSE(SettingsSection::Find("[RegisterX]\r\n", "Register")) << "names compare whole";
}

// A key that is present but holds no digits gives 0, while a missing key gives std::nullopt, so a
// caller can tell the two apart and apply its own default to the latter.
TEST(SettingsLoading, NumbersAreReadAsDecimals) {
  const auto section = SettingsSection::Find("[Wiegand]\r\nOperation = 3\r\nVersion = -1\r\nBeep = x\r\n", "Wiegand");
  ASSERT_TRUE(section);
  EXPECT_EQ(section->Number("Operation"), 3);
  EXPECT_EQ(section->Number("Version"), -1) << "an unselected list index must read back as none";
  EXPECT_EQ(section->Number("Beep"), 0);
  EXPECT_EQ(section->Number("Mode"), std::nullopt);
}

// Leading white space and one sign are accepted, then digits up to the first other character: 7x9
// gives 7 and 1.5 gives 1. Without digits the result is 0, and values out of range stop at INT_MAX
// or INT_MIN instead of wrapping.
TEST(ParseDecimal, ReadsTheDigitsBeforeTheFirstOtherCharacter) {
  const struct {
    std::string_view text;
    int value;
  } cases[] = {
      {"12", 12},   {"7x9", 7},          {"x7", 0},     {"", 0},          {"-1", -1},
      {"+3", 3},    {"\t4", 4},          {"-", 0},      {"00042", 42},    {"99999999999999999999", INT_MAX},
      {"1.5", 1},   {"-99999999999999", INT_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(settings::ParseDecimal(c.text), c.value) << c.text;
}

// The whole text is written before the first lookup, so each section has to be found among all the
// others. The name and its length serve as contents that tell the sections apart, for example KSW
// with 3.
TEST(SettingsFile, EverySectionRoundTrips) {
  SettingsWriter writer;
  for (std::string_view name : settings::kSectionNames) {
    writer.Heading(name);
    writer.Text("Name", name);
    writer.Number("Index", static_cast<int>(name.size()));
    writer.EmptyLine();
  }
  for (std::string_view name : settings::kSectionNames) {
    const std::optional<SettingsSection> section = SettingsSection::Find(writer.text(), name);
    ASSERT_TRUE(section) << name;
    EXPECT_EQ(section->Value("Name"), std::string(name));
    EXPECT_EQ(section->Number("Index"), static_cast<int>(name.size()));
  }
}

// Section and key are judged together and without regard to case. Containing the word Key is not
// enough: KeyType and LoginKeyType are refused.
TEST(SettingsFile, KeyEntriesAreTheEightKeyFields) {
  EXPECT_TRUE(settings::IsKeyEntry("StandardOperations", "Key"));
  EXPECT_TRUE(settings::IsKeyEntry("ticketing", "KEY"));
  EXPECT_TRUE(settings::IsKeyEntry("KeyManagement", "KeyData"));
  EXPECT_FALSE(settings::IsKeyEntry("KeyManagement", "UserData"));
  EXPECT_FALSE(settings::IsKeyEntry("Wiegand", "LoginKeyType"));
  EXPECT_FALSE(settings::IsKeyEntry("StandardOperations", "KeyType"));
}

TEST(SettingsFile, ReadsAFileAndRefusesAnEnormousOne) {
  ScratchDirectory dir;
  WriteTestFile(dir / "setup.cfg", "[KSW]\r\nLogMode = 2\r\n");
  const auto text = settings::ReadSettingsFile(dir / "setup.cfg");
  // The message after the assertion is evaluated only on failure, so error() is not called on a
  // successful result.
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(SettingsSection::Find(text.value(), "KSW")->Number("LogMode"), 2);

  WriteTestFile(dir / "huge.cfg", "");
  // Growing the empty file to one byte above the limit gives it the size without the test having
  // to build that much content in memory.
  std::filesystem::resize_file(dir / "huge.cfg", settings::kMaxSettingsFileSize + 1);
  EXPECT_FALSE(settings::ReadSettingsFile(dir / "huge.cfg"));
}

// Loading has to survive whatever file the user picks: cut off anywhere,
// random bytes, or pathological runs of separators.
TEST(SettingsRobustness, TruncatedFilesLoadWhatTheyHold) {
  SettingsWriter writer;
  writer.Heading("Register");
  writer.HexByte("Register_0_0", 0x12);
  writer.Heading("Terminal");
  writer.Number("Loop", 1);
  const std::string& full = writer.text();
  // The upper bound is inclusive, so the loop covers the empty text as well as the complete one.
  for (std::size_t length = 0; length <= full.size(); ++length) {
    // The view points into the writer's text without a copy, so the writer must not be changed
    // inside the loop. No terminator follows the cut, so the reader has to respect the length.
    const std::string_view cut(full.data(), length);
    for (std::string_view name : settings::kSectionNames) {
      // A missing section is no failure here, since the cut may fall before or inside its heading.
      if (const auto section = SettingsSection::Find(cut, name)) {
        // A cut inside the last line leaves its value empty or whole.
        const std::string value = section->Value("Loop").value_or("");
        EXPECT_TRUE(value.empty() || value == "1") << value;
      }
    }
  }
  EXPECT_EQ(SettingsSection::Find(full, "Terminal")->Number("Loop"), 1);
}

TEST(SettingsRobustness, RandomBytesNeverBreakLoading) {
  // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
  std::mt19937 random(2024);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 200; ++round) {
    std::string garbage(static_cast<std::size_t>(random() % 4096), '\0');
    for (char& c : garbage) c = static_cast<char>(byte(random));
    // Bias towards the separators so that sections and entries occur.
    for (std::size_t i = 0; i < garbage.size(); i += 7) garbage[i] = "[]=\r\n "[random() % 6];
    for (std::string_view name : settings::kSectionNames) {
      if (const auto section = SettingsSection::Find(garbage, name)) {
        (void)section->Value("Key");
        (void)section->Number("Loop");
      }
    }
  }
}

// No time is measured. With 8 MiB of input, work that grows with the square of the size would need
// about 7 * 10^13 steps, so the test would seem to hang.
TEST(SettingsRobustness, LargePathologicalInputStaysLinear) {
  const std::size_t size = 8u * 1024u * 1024u;
  EXPECT_FALSE(SettingsSection::Find(std::string(size, '['), "Terminal"));
  EXPECT_FALSE(SettingsSection::Find(std::string(size, ' '), "Terminal"));

  std::string entries = "[Terminal]";
  while (entries.size() < size) entries += "Loop=1\n";
  // The last of more than a million equal keys has a different value, so reading 7 proves that the
  // search reached the end of the text.
  entries += "Loop=7\n";
  const auto section = SettingsSection::Find(entries, "Terminal");
  ASSERT_TRUE(section);
  EXPECT_EQ(section->Number("Loop"), 7);
}

}  // namespace
