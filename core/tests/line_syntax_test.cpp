/*
 * Checks the text rules for lines typed into a terminal: telling the kinds of line apart,
 * splitting command lines, reading system commands, and building length labels and picked command
 * text. ClassifyLine names the kind of a line, while ParseCommandLine and ParseSystemCommand are
 * tested separately on what the line contains. The larger tests take their rows from tables of
 * structs that hold an input and the results expected for it. SupportsCommand plays the reader's
 * list of named commands and is handed to ParseCommandLine, which uses it to decide whether a
 * command keeps its blanks. RequestsReopen is tested on real parser output, so those checks also
 * rely on the split being right.
 */
#include "core/terminal/line_syntax.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace linesyntax {
namespace {

using namespace std::string_literals;

// --- Classifying lines -------------------------------------------------------------

TEST(ClassifyLine, TellsSystemCommandsMacroNamesAndCommandLinesApart) {
  EXPECT_EQ(ClassifyLine("::sleep 5"), LineKind::kSystemCommand);
  EXPECT_EQ(ClassifyLine("::"), LineKind::kSystemCommand);
  EXPECT_EQ(ClassifyLine("\"Mifare:Login\""), LineKind::kMacroName);
  // The single character is both the first and the last one, so a lone quote already counts as a
  // quoted name. MacroKeyOf then turns it into an empty key.
  EXPECT_EQ(ClassifyLine("\""), LineKind::kMacroName);
  EXPECT_EQ(ClassifyLine("select"), LineKind::kCommandLine);
  EXPECT_EQ(ClassifyLine(""), LineKind::kCommandLine);
  // The kind is decided on the line as typed, without trimming: a leading blank hides the "::" and
  // a trailing blank hides the closing quote. ParseSystemCommand is more lenient and does accept
  // blanks before the "::".
  EXPECT_EQ(ClassifyLine(" ::clearview"), LineKind::kCommandLine);
  EXPECT_EQ(ClassifyLine(":select"), LineKind::kCommandLine);
  EXPECT_EQ(ClassifyLine("\"Mifare:Login"), LineKind::kCommandLine);
  EXPECT_EQ(ClassifyLine("\"Mifare:Login\" "), LineKind::kCommandLine);
}

TEST(MacroKeyOf, DropsEveryDoubleQuote) {
  EXPECT_EQ(MacroKeyOf("\"Mifare:Login\""), "Mifare:Login");
  // Quotes inside the name go as well as the outer pair, so two macro names that differ just in
  // quotes share one key.
  EXPECT_EQ(MacroKeyOf("\"Mi\"fare\""), "Mifare");
  EXPECT_EQ(MacroKeyOf("\""), "");
}

// --- Parsing command lines -----------------------------------------------------------

// The named commands of a reader family for these tests.
bool SupportsCommand(std::string_view command) {
  // The views point at string literals, which live as long as the program, so the static set can
  // hold them without owning text. The match is exact: "readblock" or "Read Block" would not be
  // found.
  static const std::set<std::string_view> kSupported{"select", "read block", "write block", "login", "reset"};
  return kSupported.contains(command);
}

// One typed line and the three parts ParseCommandLine must make of it. The binary flag selects the
// protocol in which pairs of hex digits in the data become bytes.
struct ParseCase {
  std::string_view line;
  bool binary;
  std::string command;
  std::string data;
  // No value means the line brings no remark. An empty string means something else: the line had
  // an opening parenthesis but gives no remark text, so a remark shown earlier has to go.
  std::optional<std::string> remark;
};

class ParseCommandLineTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLineTest, SplitsCommandDataAndRemark) {
  const ParseCase& c = GetParam();
  // Remarks stay visible for all rows; hiding them changes the expected remark and has its own
  // test below.
  const ParsedLine parsed =
      ParseCommandLine(c.line, {.binaryProtocol = c.binary, .hideRemarks = false, .supportsCommand = SupportsCommand});
  EXPECT_EQ(parsed.command, c.command) << c.line;
  EXPECT_EQ(parsed.data, c.data) << c.line;
  EXPECT_EQ(parsed.remark, c.remark) << c.line;
}

// The results depend on the order of the steps. The remark is cut before the colon is looked for,
// otherwise "(x:y)a:b" would split inside the remark instead of giving "a" and "b". The first
// colon left then divides the line, so "01:02" stays whole as data. In the data, a carriage return
// mark in any letter case becomes one character, and the binary protocol turns the digits around
// it into bytes: "41<cr>42" gives 41 0D 42, three bytes, where the other protocol sends five
// characters.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseCommandLineTest,
    ::testing::Values(
        ParseCase{"(Read UID)select", false, "select", "", "(Read UID)"},
        ParseCase{"version", false, "version", "", std::nullopt},
        // A named command keeps its inner blank; blanks leave the data.
        ParseCase{"read block:0 4", false, "read block", "04", std::nullopt},
        ParseCase{"read block:0 4", true, "read block", "\x04"s, std::nullopt},
        // An unknown command loses its blanks.
        ParseCase{"12 34 : 56", false, "1234", "56", std::nullopt},
        ParseCase{" select", false, "select", "", std::nullopt},
        ParseCase{"xyz:41<cr>42", true, "xyz", "\x41\x0D\x42"s, std::nullopt},
        ParseCase{"xyz:41<cr>42", false, "xyz", "41\r42", std::nullopt},
        ParseCase{"a:<CR><cR><Cr><cr>", false, "a", "\r\r\r\r", std::nullopt},
        ParseCase{"login:01<CR>", true, "login", "\x01\x0D"s, std::nullopt},
        // Blanks leave the data before the marks are looked for.
        ParseCase{"a:<c r>", false, "a", "\r", std::nullopt},
        // An odd last digit is dropped in the binary protocol.
        ParseCase{"raw:123", true, "raw", "\x12"s, std::nullopt},
        ParseCase{"raw:1", true, "raw", "", std::nullopt},
        ParseCase{"write block:01:02", false, "write block", "01:02", std::nullopt},
        ParseCase{"write block:", false, "write block", "", std::nullopt},
        ParseCase{":12", false, "", "12", std::nullopt},
        // Every copy of the remark is cut, wherever it stands, then stray parentheses.
        ParseCase{"(a)sel(a)ect", false, "select", "", "(a)"},
        ParseCase{"write block:01(data)0203", false, "write block", "010203", "(data)"},
        ParseCase{"(x:y)a:b", false, "a", "b", "(x:y)"},
        // Only the first remark is one; later parentheses just vanish.
        ParseCase{"(one)sel(two)ect", false, "seltwoect", "", "(one)"},
        // Without a ")" after the first "(" there is no remark, but the line still had one to clear.
        ParseCase{"sel)ect(", false, "select", "", ""},
        ParseCase{"(select", false, "select", "", ""}));

TEST(ParseCommandLine, HiddenRemarkIsDroppedButStillReplacesThePendingOne) {
  const ParsedLine parsed = ParseCommandLine("(Read UID)select", {.hideRemarks = true, .supportsCommand = SupportsCommand});
  EXPECT_EQ(parsed.command, "select");
  // The result is an empty string and not a missing value, so the caller can still tell this line
  // from one without a remark.
  EXPECT_EQ(parsed.remark, "");
}

TEST(ParseCommandLine, WithoutPredicateEveryCommandLosesItsBlanks) {
  // A PC/SC reader supports no named command: APDUs are typed with blanks.
  const ParsedLine parsed = ParseCommandLine("00 A4 04 00", {});
  EXPECT_EQ(parsed.command, "00A40400");
  // The default options carry no predicate, so even this name loses its blank. With
  // SupportsCommand it would have stayed "read block".
  EXPECT_EQ(ParseCommandLine("read block:04", {}).command, "readblock");
}

TEST(RequestsReopen, OnlyXOrResetWithoutData) {
  const ParseOptions options{.supportsCommand = SupportsCommand};
  EXPECT_TRUE(RequestsReopen(ParseCommandLine("x", options)));
  EXPECT_TRUE(RequestsReopen(ParseCommandLine(" x ", options)));
  EXPECT_TRUE(RequestsReopen(ParseCommandLine("reset", options)));
  // Once the remark is cut and nothing is found after the colon, this line is the same as a bare
  // reset.
  EXPECT_TRUE(RequestsReopen(ParseCommandLine("(again)reset:", options)));
  EXPECT_FALSE(RequestsReopen(ParseCommandLine("reset:01", options)));
  // Letter case counts here, unlike in system commands, where "::MSG" and "::msg" mean the same.
  EXPECT_FALSE(RequestsReopen(ParseCommandLine("X", options)));
  EXPECT_FALSE(RequestsReopen(ParseCommandLine("RESET", options)));
  EXPECT_FALSE(RequestsReopen(ParseCommandLine("select", options)));
}

// --- System commands --------------------------------------------------------------------

struct SystemCase {
  // Every row checks all three results, so a kind without a duration must report 0 and a kind
  // without text must report an empty string. That also holds for unknown commands.
  std::string_view line;
  SystemCommandKind kind;
  int32_t sleepMs;
  std::string text;
};

class ParseSystemCommandTest : public ::testing::TestWithParam<SystemCase> {};

TEST_P(ParseSystemCommandTest, Recognises) {
  const SystemCase& c = GetParam();
  const SystemCommand command = ParseSystemCommand(c.line);
  EXPECT_EQ(command.kind, c.kind) << c.line;
  EXPECT_EQ(command.sleepMs, c.sleepMs) << c.line;
  EXPECT_EQ(command.text, c.text) << c.line;
}

// The largest duration a sleep can report. The row with 99999999999 lies far above 2147483647 and
// must stop at this limit instead of wrapping round to a wrong or negative number.
constexpr int32_t kMaxSleep = std::numeric_limits<int32_t>::max();

// Keywords match in any letter case and need no blank after them, so "::SLEEP1" sleeps 1 and
// "::logviewlog.txt" names log.txt. A clearview with further text is unknown, though, and so is a
// blank right after the colons. For sleep, blanks inside the number vanish ("1 000" is 1000),
// reading ends at the first other character ("20ms" is 20), and text without a usable number or
// with a minus sign gives 0. Message and path lose their outer blanks but keep inner blanks and
// letter case.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseSystemCommandTest,
    ::testing::Values(SystemCase{"::clearview", SystemCommandKind::kClearView, 0, ""},
                      SystemCase{"::ClearView \r\n", SystemCommandKind::kClearView, 0, ""},
                      SystemCase{"::clearview now", SystemCommandKind::kUnknown, 0, ""},
                      SystemCase{"::sleep 500", SystemCommandKind::kSleep, 500, ""},
                      SystemCase{"::SLEEP1", SystemCommandKind::kSleep, 1, ""},
                      SystemCase{"::sleep 1 000", SystemCommandKind::kSleep, 1000, ""},
                      SystemCase{"::sleep", SystemCommandKind::kSleep, 0, ""},
                      SystemCase{"::sleep 20ms", SystemCommandKind::kSleep, 20, ""},
                      SystemCase{"::sleepabc", SystemCommandKind::kSleep, 0, ""},
                      SystemCase{"::sleep -5", SystemCommandKind::kSleep, 0, ""},
                      SystemCase{"::sleep\t+250", SystemCommandKind::kSleep, 250, ""},
                      SystemCase{"::sleep 99999999999", SystemCommandKind::kSleep, kMaxSleep, ""},
                      SystemCase{"::msg Done", SystemCommandKind::kMessage, 0, "Done"},
                      SystemCase{"::MSG  Hello World \t", SystemCommandKind::kMessage, 0, "Hello World"},
                      SystemCase{"  ::msg Keep CASE", SystemCommandKind::kMessage, 0, "Keep CASE"},
                      SystemCase{"::msg", SystemCommandKind::kMessage, 0, ""},
                      SystemCase{"::logviewlog.txt", SystemCommandKind::kLogView, 0, "log.txt"},
                      SystemCase{"::LogView /tmp/My Log.TXT ", SystemCommandKind::kLogView, 0, "/tmp/My Log.TXT"},
                      SystemCase{"::unknown", SystemCommandKind::kUnknown, 0, ""},
                      SystemCase{"::", SystemCommandKind::kUnknown, 0, ""},
                      SystemCase{":: msg x", SystemCommandKind::kUnknown, 0, ""}));

// --- Length labels ------------------------------------------------------------------------

struct LabelCase {
  // One field text is given to all three label functions, so a row shows how they differ on the
  // same input.
  std::string_view fieldText;
  std::string serial;
  std::string pcsc;
  std::string macro;
};

class LengthLabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LengthLabelTest, CountsCommandAndHalfTheData) {
  const LabelCase& c = GetParam();
  EXPECT_EQ(TerminalLengthLabel(c.fieldText, false), c.serial) << c.fieldText;
  EXPECT_EQ(TerminalLengthLabel(c.fieldText, true), c.pcsc) << c.fieldText;
  EXPECT_EQ(MacroLengthLabel(c.fieldText), c.macro) << c.fieldText;
}

// Blanks are not counted, and data counts half a unit for each character, since two hex digits
// make a byte. "read block:0004" has 9 command characters and 4 of data, giving 9:2; the APDU
// label halves the command part instead, giving 4.5, and ignores the data. An odd digit shows as
// .5, as in "000" with 1.5. In "a:b:cd" the first colon divides, so the data "b:cd" has 4
// characters and counts 2.
INSTANTIATE_TEST_SUITE_P(
    Texts, LengthLabelTest,
    ::testing::Values(
        LabelCase{"", "&Cmd:Data(0:0)", "&APDU(0)", "(Remark)Command:Data(0:0)"},
        LabelCase{"read block:0004", "&Cmd:Data(9:2)", "&APDU(4.5)", "(Remark)Command:Data(9:2)"},
        LabelCase{"read block:000", "&Cmd:Data(9:1.5)", "&APDU(4.5)", "(Remark)Command:Data(9:1.5)"},
        LabelCase{"00A4040000", "&Cmd:Data(10:0)", "&APDU(5)", "(Remark)Command:Data(10:0)"},
        LabelCase{"00 A4 0", "&Cmd:Data(5:0)", "&APDU(2.5)", "(Remark)Command:Data(5:0)"},
        // The remark does not count.
        LabelCase{"(Read UID)select", "&Cmd:Data(6:0)", "&APDU(3)", "(Remark)Command:Data(6:0)"},
        LabelCase{"(r)login:01 2", "&Cmd:Data(5:1.5)", "&APDU(2.5)", "(Remark)Command:Data(5:1.5)"},
        // A system command is all command; a quoted macro name counts nothing.
        LabelCase{"::sleep 500", "&Cmd:Data(10:0)", "&APDU(5)", "(Remark)Command:Data(10:0)"},
        LabelCase{"\"Mifare:Login\"", "&Cmd:Data(0:0)", "&APDU(0)", "(Remark)Command:Data(0:0)"},
        LabelCase{"a:b:cd", "&Cmd:Data(1:2)", "&APDU(0.5)", "(Remark)Command:Data(1:2)"}));

// --- Command list ---------------------------------------------------------------------------

TEST(PickedCommandText, AppendsColonToCommandsThatTakeData) {
  EXPECT_EQ(PickedCommandText("read block"), "read block:");
  EXPECT_EQ(PickedCommandText("iso slotmarker"), "iso slotmarker:");
  EXPECT_EQ(PickedCommandText("write vblock"), "write vblock:");
  EXPECT_EQ(PickedCommandText("select"), "select");
  EXPECT_EQ(PickedCommandText("iso hlta"), "iso hlta");
  // The lookup is exact, so a name in other letter case gets no colon, just like a macro name.
  EXPECT_EQ(PickedCommandText("Read Block"), "Read Block");
  EXPECT_EQ(PickedCommandText("\"Mifare:Login\""), "\"Mifare:Login\"");
}

TEST(CommandLists, EveryCommandTakingDataIsOfferedByTheTerminal) {
  // The sizes here and the first and last names below pin the lists: adding or losing an entry
  // fails the test until the numbers are changed with it.
  EXPECT_EQ(kTerminalCommandNames.size(), 50u);
  EXPECT_EQ(kCommandsTakingData.size(), 26u);
  // A command missing from the terminal's list could not be picked there, and its colon rule would
  // have no effect.
  for (std::string_view command : kCommandsTakingData) {
    EXPECT_NE(std::find(kTerminalCommandNames.begin(), kTerminalCommandNames.end(), command),
              kTerminalCommandNames.end())
        << command;
  }
  EXPECT_EQ(kTerminalCommandNames.front(), "antenna on");
  EXPECT_EQ(kTerminalCommandNames.back(), "write vblock");
}

}  // namespace
}  // namespace linesyntax
