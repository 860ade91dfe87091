/*
 * Checks how a card's ATR text is looked up in a list of patterns with descriptions. Patterns are
 * first matched alone, then as part of a KnownCardList built from text, and finally through
 * ParseAtrWithKnownCards, which adds a section of matching descriptions to the result of ParseAtr.
 * A KnownCardSource carries either the list or the problem met while loading it, and an empty
 * source adds nothing.
 */
#include "core/tools/known_cards.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scratch_directory.h"

namespace {

using atr::AtrPattern;
using atr::KnownCardList;
using atr::LineKind;

// One pattern, one text and whether the pattern must cover that text from start to end.
struct PatternCase {
  const char* pattern;
  const char* text;
  bool matches;
};

class AtrPatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(AtrPatternTest, MatchesTheWholeText) {
  const auto pattern = AtrPattern::Compile(GetParam().pattern);
  // Compile returns an empty optional for a bad pattern, so this has to stop the test before the
  // pointer access below.
  ASSERT_TRUE(pattern.has_value()) << GetParam().pattern;
  EXPECT_EQ(pattern->Matches(GetParam().text), GetParam().matches) << GetParam().pattern << " / " << GetParam().text;
}

// Most cases come in pairs that differ in one detail. A set stands for a single character, so
// "A[FE]" accepts AF or AE but not AD, and a comma inside a set is just another member. In "3B EF
// .* 38" both blanks remain when ".*" matches nothing, hence the two blanks in the matching text.
// "3B 01A" fails because the repeated set stops at A and the rest of the text is left over.
INSTANTIATE_TEST_SUITE_P(
    Patterns, AtrPatternTest,
    ::testing::Values(PatternCase{"3B 00", "3B 00", true}, PatternCase{"3B 00", "3B 00 00", false},
                      PatternCase{"3B 00", "3B 0", false}, PatternCase{"3B 00 00", "3B 00", false},
                      PatternCase{"3B .. 00", "3B 7F 00", true}, PatternCase{"3B 6. 00", "3B 7F 00", false},
                      PatternCase{"3B [0-7]0", "3B 70", true}, PatternCase{"3B [0-7]0", "3B 80", false},
                      PatternCase{"3B 4[4,9]", "3B 49", true}, PatternCase{"3B A[FE]", "3B AD", false},
                      PatternCase{"3B [^0]0", "3B 10", true}, PatternCase{"3B [^0]0", "3B 00", false},
                      // Repetition: ".*" and a repeated set, also matching nothing.
                      PatternCase{"3B EF .* 38", "3B EF 00 11 38", true}, PatternCase{"3B EF .* 38", "3B EF  38", true},
                      PatternCase{"3B EF .* 38", "3B EF 00 11 39", false}, PatternCase{"3B 00.*", "3B 00", true},
                      PatternCase{"3B 0[0-9]*", "3B 0", true}, PatternCase{"3B 0[0-9]*", "3B 0123", true},
                      PatternCase{"3B 0[0-9]*", "3B 01A", false},
                      // Outside the simple grammar: handled as a regular expression.
                      PatternCase{"3B (00|01) 90", "3B 01 90", true}, PatternCase{"3B (00|01) 90", "3B 02 90", false},
                      PatternCase{"3B 0+", "3B 000", true}, PatternCase{"3B 0?1", "3B 1", true}));

TEST(AtrPattern, FixedLengthOnlyWithoutRepetition) {
  // Counted in characters: "3B" 2, blank 1, ".." 2, blank 1, the set 1 and "0" 1 make 8. A set
  // counts as one however many members it lists.
  EXPECT_EQ(AtrPattern::Compile("3B .. [12]0")->FixedLength(), 8u);
  EXPECT_FALSE(AtrPattern::Compile("3B .*")->FixedLength());
  // Both branches have two characters, yet no length is given: patterns that need the regular
  // expression path are not measured.
  EXPECT_FALSE(AtrPattern::Compile("3B (00|01)")->FixedLength());
}

TEST(AtrPattern, RegularExpressionsSkipTextsLongerThanAnyAtr) {
  // The text starts with one byte and the loop adds 32, giving 33 bytes or 2 + 32 * 3 = 98
  // characters, the longest a real ATR can be. One more byte makes 101 characters, which the
  // expression itself would accept, so the refusal comes from the length limit. The 30000 blanks
  // at the end go to a pattern of the simple grammar, which must cope with any length.
  const auto pattern = AtrPattern::Compile("(3B|3F)( ..)*");
  ASSERT_TRUE(pattern.has_value());
  std::string atr = "3B";
  for (int i = 0; i < 32; ++i) atr += " 00";
  EXPECT_TRUE(pattern->Matches(atr));
  atr += " 00";
  EXPECT_FALSE(pattern->Matches(atr));
  // The compiled patterns have no such limit.
  EXPECT_TRUE(AtrPattern::Compile("3B.*")->Matches(atr + std::string(30000, ' ')));
}

TEST(AtrPattern, RejectsInvalidExpressions) {
  // Three ways to be invalid: a group never closed, a repetition with nothing before it, and a
  // range that runs backwards.
  EXPECT_FALSE(AtrPattern::Compile("3B (00"));
  EXPECT_FALSE(AtrPattern::Compile("*3B"));
  EXPECT_FALSE(AtrPattern::Compile("3B [9-0]0"));
}

// Patterns start at the margin and descriptions with a tab. Consecutive pattern lines share the
// description below them, as "3B 00" and "3B 01" do. The "\r" checks line ends from another
// system, and the last pattern lacks its closing bracket so that one line gets rejected.
constexpr const char* kTestList =
    "# A list of our own, in the system list's format\n"
    "\n"
    "3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 .. .. 00 00 00 00 ..\n"
    "\tContactless card seen through a PC/SC reader\n"
    "\thttps://example.org/cards\n"
    "\n"
    "3B 00\n"
    "3B 01\n"
    "\tTwo short ATRs, one description\n"
    "\n"
    "3B 8F 80 01 .*\n"
    "\tAny card of this reader\r\n"
    "\n"
    "3B (00\n"
    "\tBroken pattern\n";

TEST(KnownCardList, DescribesEveryMatchingEntryInListOrder) {
  const KnownCardList list = KnownCardList::FromText(kTestList);
  EXPECT_EQ(list.EntryCount(), 4u);
  EXPECT_EQ(list.RejectedLines(), std::vector<std::size_t>{14});
  // The dots of the first pattern take 00 01 and the final 6A, and the shorter pattern ending in
  // ".*" fits as well. Both descriptions are expected, the first entry's lines before the other's.
  // The tabs stay, the "\r" is gone.
  EXPECT_EQ(list.Describe("3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 01 00 00 00 00 6A"),
            (std::vector<std::string>{"\tContactless card seen through a PC/SC reader", "\thttps://example.org/cards",
                                      "\tAny card of this reader"}));
  EXPECT_EQ(list.Describe("3B 01"), std::vector<std::string>{"\tTwo short ATRs, one description"});
  EXPECT_TRUE(list.Describe("3B 02").empty());
}

TEST(KnownCards, AppendsTheSectionAfterTheResult) {
  const atr::KnownCardSource source{KnownCardList::FromText(kTestList), {}};
  const atr::Result result = atr::ParseAtrWithKnownCards("3B 00", source);
  ASSERT_GE(result.size(), 3u);
  const atr::Result tail(result.end() - 4, result.end());
  // From the last decoded line on: a blank line sets the new section apart, then come its heading
  // and the description.
  EXPECT_EQ(tail, (atr::Result{{"Default\tT = 0", LineKind::kHeading},
                               {"", LineKind::kDecoded},
                               {"Known cards", LineKind::kHeading},
                               {"\tTwo short ATRs, one description", LineKind::kDecoded}}));
  EXPECT_FALSE(atr::HasError(result));
}

TEST(KnownCards, UnknownCardGetsTheHeadingAlone) {
  const atr::KnownCardSource source{KnownCardList::FromText(kTestList), {}};
  const atr::Result result = atr::ParseAtrWithKnownCards("3B 02", source);
  // The heading being the last line tells the user that the list was searched and had no match;
  // without a list the heading is missing too.
  EXPECT_EQ(result.back(), (atr::ResultLine{"Known cards", LineKind::kHeading}));
}

TEST(KnownCards, NoListNoSection) {
  // The whole results are compared, so an empty source must not even leave a blank line or a
  // heading behind.
  EXPECT_EQ(atr::ParseAtrWithKnownCards("3B 00", {}), atr::ParseAtr("3B 00"));
  // No bytes, nothing to look up.
  const atr::KnownCardSource source{KnownCardList::FromText(kTestList), {}};
  EXPECT_EQ(atr::ParseAtrWithKnownCards("", source), atr::ParseAtr(""));
}

TEST(KnownCards, LoadsAListFile) {
  ScratchDirectory directory;
  WriteTestFile(directory / "list.txt", kTestList);
  // The second argument says whether the user named this file. It matters only when loading fails.
  const atr::KnownCardSource source = atr::LoadKnownCards(directory / "list.txt", true);
  ASSERT_TRUE(source.list.has_value()) << source.problem;
  EXPECT_EQ(source.list->EntryCount(), 4u);
}

TEST(KnownCards, MissingListIsAProblemOnlyWhenNamed) {
  ScratchDirectory directory;
  // A list that nobody asked for may be absent without any message, so here both list and problem
  // stay empty.
  const atr::KnownCardSource quiet = atr::LoadKnownCards(directory / "missing.txt", false);
  EXPECT_FALSE(quiet.list.has_value());
  EXPECT_TRUE(quiet.problem.empty());
  const atr::KnownCardSource named = atr::LoadKnownCards(directory / "missing.txt", true);
  EXPECT_FALSE(named.list.has_value());
  EXPECT_NE(named.problem.find("missing.txt"), std::string::npos) << named.problem;
  // The problem is shown in red under the heading, without making the ATR wrong.
  const atr::Result result = atr::ParseAtrWithKnownCards("3B 00", named);
  EXPECT_EQ(result.back().kind, LineKind::kError);
  // The result contains a line of kind kError and HasError still says no. HasError therefore must
  // not be turned into a plain search for that kind, or a missing list would make a good ATR look
  // wrong.
  EXPECT_FALSE(atr::HasError(result));
}

TEST(AtrText, WritesUpperCasePairsWithBlanks) {
  // The explicit length keeps the final zero byte, which would otherwise end the string. The byte
  // 8F is negative where char is signed and must still give exactly two digits.
  EXPECT_EQ(atr::AtrText(std::string("\x3B\x8f\x00", 3)), "3B 8F 00");
  EXPECT_EQ(atr::AtrText(""), "");
}

}  // namespace
