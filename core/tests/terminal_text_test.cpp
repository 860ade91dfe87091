/*
 * Checks two text helpers of the terminal: one formats a response time, the other explains
 * one-letter replies. Times print in brackets with two decimals, and negative or undefined ones as
 * zero. Letters are matched exactly, and the other replies tested give an empty text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/terminal/reply_letters.h"
#include "core/terminal/response_time.h"

namespace {

struct TimeCase {
  double ms;
  const char* text;
};

class ResponseTimeTest : public testing::TestWithParam<TimeCase> {};

TEST_P(ResponseTimeTest, PrintsTwoDecimalsNeverBelowZero) {
  EXPECT_EQ(terminaltext::FormatResponseTime(GetParam().ms), GetParam().text);
}

// Formatted directly, -0.004 would print as -0.00 and NaN as nan, so both have to be replaced
// before formatting.
INSTANTIATE_TEST_SUITE_P(Times, ResponseTimeTest,
                         testing::Values(TimeCase{12.345, "(12.35 ms)"}, TimeCase{0.0, "(0.00 ms)"},
                                         TimeCase{-0.004, "(0.00 ms)"}, TimeCase{-3.7, "(0.00 ms)"},
                                         TimeCase{std::nan(""), "(0.00 ms)"}, TimeCase{20000.0, "(20000.00 ms)"}));

TEST(ReplyLetterMeaningTest, ExplainsEachAnswerLetter) {
  for (const char* letter : {"L", "N", "F", "X", "O", "R", "I", "?"}) {
    const std::string_view meaning = terminaltext::ReplyLetterMeaning(letter);
    // Calling front() on an empty view is undefined, so the test must stop here.
    ASSERT_FALSE(meaning.empty()) << letter;
    EXPECT_EQ(meaning.front(), letter[0]) << "the explanation names its letter";
  }
  EXPECT_NE(terminaltext::ReplyLetterMeaning("N"), terminaltext::ReplyLetterMeaning("F"));
}

TEST(ReplyLetterMeaningTest, LeavesOtherRepliesUnexplained) {
  // Lower case, a second letter or a trailing blank is enough to make a reply unknown.
  for (const char* reply : {"", "n", "A", "NF", "L ", "04A1B2C3", "Polyvant 1.1"}) {
    EXPECT_TRUE(terminaltext::ReplyLetterMeaning(reply).empty()) << '"' << reply << '"';
  }
}

}  // namespace
