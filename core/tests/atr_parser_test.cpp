/*
 * Checks the ATR parser through the lines it produces. A table pairs input fields with complete
 * expected results, written in a short marked form that Lines expands; Show prints the actual
 * result when a comparison fails. Further tests cut one ATR short after each possible number of
 * bytes, look for a waiting time too large for 32 bits, and feed in pseudo-random fields, where
 * only the smallest size and the last line can be predicted. HasError and AtrBytes get small tests
 * of their own.
 */
#include "core/tools/atr_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using atr::LineKind;
using atr::Result;
using atr::ResultLine;

// Expected lines are written with a mark for their kind: "#" heading, "~"
// echo, "!" red; anything else is a decoded (black) line.
Result Lines(std::initializer_list<std::string_view> marked) {
  Result result;
  for (std::string_view line : marked) {
    LineKind kind = LineKind::kDecoded;
    // The empty check comes first because blank separator lines belong to the expected output and
    // have no first character. A decoded line that itself begins with one of the three marks
    // cannot be written in this form.
    if (!line.empty() && (line[0] == '#' || line[0] == '~' || line[0] == '!')) {
      kind = line[0] == '#' ? LineKind::kHeading : line[0] == '~' ? LineKind::kEcho : LineKind::kError;
      line.remove_prefix(1);
    }
    result.push_back({std::string(line), kind});
  }
  return result;
}

// Prints the kind as its enum number, so that two results with equal text but different kinds can
// be told apart in a failure message.
std::string Show(const Result& result) {
  std::string text;
  for (const ResultLine& line : result) {
    text += std::to_string(static_cast<int>(line.kind)) + " [" + line.text + "]\n";
  }
  return text;
}

// One row of the table. The name becomes part of a test name, so it has to be unique and consist
// of letters, digits or underscores, as GoogleTest requires.
struct ParseCase {
  const char* name;
  std::string_view field;
  Result expected;
};

class ParseAtrTest : public ::testing::TestWithParam<ParseCase> {};

// Compares the complete result, so an added, missing or reordered line fails just like a wrong
// text.
TEST_P(ParseAtrTest, GivesEveryLine) {
  const Result result = atr::ParseAtr(GetParam().field);
  EXPECT_EQ(result, GetParam().expected) << Show(result);
}

// The high digit of T0 announces TA, TB, TC and TD with 1, 2, 4 and 8, and the low digit counts
// historical bytes: 65h means TB(1), TC(1) and five bytes. Each TD announces the next group the
// same way, with T in its low digit. Once a T other than 0 appears, a TCK must follow that brings
// the XOR from T0 onwards to zero: in ClockStopAndClassAfterT15, 80 ^ 80 ^ 1F ^ 07 gives 18h.
// Changing a byte in such a row means recomputing its TCK.
const ParseCase kParseCases[] = {
    {"EmptyField", "", Lines({"#ATR", "~", "", "#Parsing", "!ERROR (no more data available)"})},
    {"OnlyBlanks", "   ", Lines({"#ATR", "~", "", "#Parsing", "!ERROR (no more data available)"})},
    {"OneDigit", "3", Lines({"#ATR", "~3", "", "#Parsing", "!ERROR (no more data available)"})},
    {"OnlyTs", "3B",
     Lines({"#ATR", "~3B", "", "#Parsing", "TS\t3Bh\tDirect Convention", "", "!ERROR (no more data available)"})},
    {"NoInterfaceBytes", "3B 00",
     Lines({"#ATR", "~3B00", "", "#Parsing", "TS\t3Bh\tDirect Convention", "",
            "T0\t00h\tY(1) = no interface bytes present", "\t\tK = 0 historical characters", "", "#Default\tT = 0"})},
    // An odd last digit is echoed but not decoded.
    {"OddDigitCount", "3B 001",
     Lines({"#ATR", "~3B001", "", "#Parsing", "TS\t3Bh\tDirect Convention", "",
            "T0\t00h\tY(1) = no interface bytes present", "\t\tK = 0 historical characters", "", "#Default\tT = 0"})},
    // Fifteen historical bytes: thirty digits on the hex line.
    {"WorkedExample", "3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 01 00 00 00 00 6A",
     Lines({"#ATR", "~3B8F8001804F0CA000000306030001000000006A", "", "#Parsing", "TS\t3Bh\tDirect Convention", "",
            "T0\t8Fh\tY(1) = TD(1) present", "\t\tK = 15 historical characters", "",
            "TD(1)\t80h\tY(2) = TD(2) present", "\t\tT = 0", "", "TD(2)\t01h\tY(3) = no interface bytes present",
            "\t\tT = 1", "", "K\t804F0CA00000030603000100000000h", "\t\".O.............\"", "",
            "TCK\t6Ah\tTCK valid", "", "#Default\tT = 0"})},
    {"InverseConvention", "3F 65 25 08 22 04 68 90 00",
     Lines({"#ATR", "~3F6525082204689000", "", "#Parsing", "TS\t3Fh\tInverse Convention", "",
            "T0\t65h\tY(1) = TB(1)TC(1) present", "\t\tK = 5 historical characters", "",
            "TB(1)\t25h\tobsolete: II = 2, PI1 = 5", "TC(1)\t08h\tExtra Guard Time N = 8", "", "K\t2204689000h",
            "\t\"\".h..\"", "", "#Default\tT = 0"})},
    {"BadTsParsesOn", "3A 00",
     Lines({"#ATR", "~3A00", "", "#Parsing", "!TS\t3Ah\tERROR (invalid TS byte)", "",
            "T0\t00h\tY(1) = no interface bytes present", "\t\tK = 0 historical characters", "", "#Default\tT = 0"})},
    // T=1 announced by TD(1) with its specific mode byte, then the T=1
    // interface bytes (IFS, waiting times, CRC), then T=15 with clock stop,
    // class and SPU.
    {"T1AndT15", "3B B2 96 00 91 11 F1 FE 45 01 3F C3 81 31 C0 63",
     Lines({"#ATR",
            "~3BB296009111F1FE45013FC38131C063",
            "",
            "#Parsing",
            "TS\t3Bh\tDirect Convention",
            "",
            "T0\tB2h\tY(1) = TA(1)TB(1)TD(1) present",
            "\t\tK = 2 historical characters",
            "",
            "TA(1)\t96h\tFI = 9 (Fi = 512, fmax = 5MHz)",
            "\t\tDI = 6 (Di = 32)",
            "TB(1)\t00h\tobsolete: II = 0, PI1 = 0",
            "TD(1)\t91h\tY(2) = TA(2)TD(2) present",
            "\t\tT = 1",
            "",
            "TA(2)\t11h\tSpecific mode byte: b8=0 Capable to change, b5=1 implicit values should be used",
            "\t\tT = 1",
            "TD(2)\tF1h\tY(3) = TA(3)TB(3)TC(3)TD(3) present",
            "\t\tT = 1",
            "",
            "TA(3)\tFEh\tSpecific interface T=1: IFS = 254",
            "TB(3)\t45h\tSpecific interface T=1: Waiting Times",
            "\t\tCWI = 5 (CWT = 43 etu)",
            "\t\tBWI = 4 (BWT = 11 etu + 5713920/f s)",
            "TC(3)\t01h\tSpecific interface T=1: CRC is used.",
            "TD(3)\t3Fh\tY(4) = TA(4)TB(4) present",
            "\t\tT = 15",
            "",
            "TA(4)\tC3h\tXI = 3 CLK Stop supported (no preference)",
            "\t\tUI = 3 Class A(5V)B(3.3V)",
            "TB(4)\t81h\tSPU (C6 contact) = 81h: proprietary use contact",
            "",
            "K\t31C0h",
            "\t\"1.\"",
            "",
            "TCK\t63h\tTCK valid",
            "",
            "#Default\tT = 1"})},
    {"ProtocolT0WaitingTime", "3B 90 11 60 05 0A",
     Lines({"#ATR", "~3B901160050A", "", "#Parsing", "TS\t3Bh\tDirect Convention", "",
            "T0\t90h\tY(1) = TA(1)TD(1) present", "\t\tK = 0 historical characters", "",
            "TA(1)\t11h\tFI = 1 (Fi = 372, fmax = 5MHz)", "\t\tDI = 1 (Di = 1)", "TD(1)\t60h\tY(2) = TB(2)TC(2) present",
            "\t\tT = 0", "", "TB(2)\t05h\tobsolete: PI2 = 5", "TC(2)\t0Ah\tT=0 Waiting Time WI = 10 (WT = 9600*Fi/f s)",
            "", "#Default\tT = 0"})},
    // TB(1) with bit 7 set has no obsolete fields; RFU texts of the tables.
    {"RfuFactorsAndTb1HighBit", "3B 30 7F 80",
     Lines({"#ATR", "~3B307F80", "", "#Parsing", "TS\t3Bh\tDirect Convention", "",
            "T0\t30h\tY(1) = TA(1)TB(1) present", "\t\tK = 0 historical characters", "",
            "TA(1)\t7Fh\tFI = 7 (Fi = RFU)", "\t\tDI = 15 (Di = RFU)", "TB(1)\t80h", "", "#Default\tT = 0"})},
    {"ClockStopAndClassAfterT15", "3B 80 80 1F 07 18",
     Lines({"#ATR", "~3B80801F0718", "", "#Parsing", "TS\t3Bh\tDirect Convention", "",
            "T0\t80h\tY(1) = TD(1) present", "\t\tK = 0 historical characters", "",
            "TD(1)\t80h\tY(2) = TD(2) present", "\t\tT = 0", "", "TD(2)\t1Fh\tY(3) = TA(3) present", "\t\tT = 15", "",
            "TA(3)\t07h\tXI = 0 CLK Stop unsupported", "\t\tUI = 7 Class A(5V)B(3.3V)C(1.8V)", "",
            "TCK\t18h\tTCK valid", "", "#Default\tT = 0"})},
    // 2^13 * 357120 no longer fits a signed 32-bit number: printed whole.
    {"BlockWaitingTimeBwi13", "3B 80 81 31 20 D4 C4",
     Lines({"#ATR", "~3B80813120D4C4", "", "#Parsing", "TS\t3Bh\tDirect Convention", "",
            "T0\t80h\tY(1) = TD(1) present", "\t\tK = 0 historical characters", "",
            "TD(1)\t81h\tY(2) = TD(2) present", "\t\tT = 1", "", "TD(2)\t31h\tY(3) = TA(3)TB(3) present", "\t\tT = 1", "",
            "TA(3)\t20h\tSpecific interface T=1: IFS = 32", "TB(3)\tD4h\tSpecific interface T=1: Waiting Times",
            "\t\tCWI = 4 (CWT = 27 etu)", "\t\tBWI = 13 (BWT = 11 etu + 2925527040/f s)", "", "TCK\tC4h\tTCK valid", "",
            "#Default\tT = 1"})},
    {"TckNotCorrect", "3B 80 01 00",
     Lines({"#ATR", "~3B800100", "", "#Parsing", "TS\t3Bh\tDirect Convention", "",
            "T0\t80h\tY(1) = TD(1) present", "\t\tK = 0 historical characters", "",
            "TD(1)\t01h\tY(2) = no interface bytes present", "\t\tT = 1", "", "!TCK\t00h\tERROR (TCK not correct)", "",
            "#Default\tT = 1"})},
    {"TckMissing", "3B 80 01",
     Lines({"#ATR", "~3B8001", "", "#Parsing", "TS\t3Bh\tDirect Convention", "",
            "T0\t80h\tY(1) = TD(1) present", "\t\tK = 0 historical characters", "",
            "TD(1)\t01h\tY(2) = no interface bytes present", "\t\tT = 1", "", "!ERROR (no more data available)"})},
    // Only T=0 announced: a byte after the historical bytes is no TCK.
    {"NoTckForT0", "3B 80 00 FF",
     Lines({"#ATR", "~3B8000FF", "", "#Parsing", "TS\t3Bh\tDirect Convention", "",
            "T0\t80h\tY(1) = TD(1) present", "\t\tK = 0 historical characters", "",
            "TD(1)\t00h\tY(2) = no interface bytes present", "\t\tT = 0", "", "#Default\tT = 0"})},
    {"HistoricalBytesCutShort", "3B 05 41 42",
     Lines({"#ATR", "~3B054142", "", "#Parsing", "TS\t3Bh\tDirect Convention", "",
            "T0\t05h\tY(1) = no interface bytes present", "\t\tK = 5 historical characters", "", "!K\t4142h",
            "!\t\"AB\"", "!ERROR (no more data available)"})},
    {"InterfaceByteMissing", "3B F0 11 22",
     Lines({"#ATR", "~3BF01122", "", "#Parsing", "TS\t3Bh\tDirect Convention", "",
            "T0\tF0h\tY(1) = TA(1)TB(1)TC(1)TD(1) present", "\t\tK = 0 historical characters", "",
            "TA(1)\t11h\tFI = 1 (Fi = 372, fmax = 5MHz)", "\t\tDI = 1 (Di = 1)",
            "TB(1)\t22h\tobsolete: II = 2, PI1 = 2", "!ERROR (no more data available)"})},
};

// Names each test after its row instead of its index, as in
// Atrs/ParseAtrTest.GivesEveryLine/TckMissing, so inserting a row does not rename the others.
INSTANTIATE_TEST_SUITE_P(Atrs, ParseAtrTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// BWI 15: 2^15 * 357120 needs more than 32 bits.
TEST(ParseAtr, PrintsTheLongestBlockWaitingTimeWhole) {
  // Differs from the BlockWaitingTimeBwi13 row in TB(3), F4h instead of D4h: the high digit is
  // BWI, the low digit CWI. TCK therefore moves from C4h to E4h to keep the XOR at zero.
  const Result result = atr::ParseAtr("3B 80 81 31 20 F4 E4");
  EXPECT_NE(std::find(result.begin(), result.end(),
                      ResultLine{"\t\tBWI = 15 (BWT = 11 etu + 11702108160/f s)", LineKind::kDecoded}),
            result.end())
      << Show(result);
}

// Every ATR of the table cut short before its last byte stops with the
// missing-data error, wherever the cut falls: inside the interface bytes, the
// historical bytes or before TCK.
class TruncatedAtrTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(TruncatedAtrTest, StopsWithMissingData) {
  // The T1AndT15 row without blanks, 16 bytes long. Keeping 2 to 12 bytes loses interface bytes,
  // 13 or 14 loses historical bytes, and 15 loses only TCK, which is required because T=1 is
  // announced.
  const std::string full = "3BB296009111F1FE45013FC38131C063";
  const std::size_t bytes = GetParam();
  const Result result = atr::ParseAtr(full.substr(0, bytes * 2));
  // An assertion that ends the test, because back() must not be called on an empty result.
  ASSERT_FALSE(result.empty());
  EXPECT_EQ(result.back(), (ResultLine{"ERROR (no more data available)", LineKind::kError})) << Show(result);
  EXPECT_TRUE(atr::HasError(result));
}

// Range leaves out its end, so the lengths are 0 to 15. The complete 16-byte ATR parses without
// this error and must stay out.
INSTANTIATE_TEST_SUITE_P(EveryLength, TruncatedAtrTest, ::testing::Range<std::size_t>(0, 16));

// Both inputs with an error are parsed on past it and finish with the default protocol line, so
// looking at the last line alone would not be enough. In the final check, T0 = 05h announces the
// five bytes 45 52 52 4F 52 as historical, and their decoded text must not be taken for an error.
TEST(HasError, CountsRedErrorLinesOnly) {
  EXPECT_FALSE(atr::HasError(atr::ParseAtr("3B 00")));
  EXPECT_TRUE(atr::HasError(atr::ParseAtr("3A 00")));
  EXPECT_TRUE(atr::HasError(atr::ParseAtr("3B 80 01 00")));
  // Historical bytes that spell the word are no error.
  EXPECT_FALSE(atr::HasError(atr::ParseAtr("3B 05 45 52 52 4F 52")));
}

TEST(AtrBytes, DropsBlanksAndAnOddLastDigit) {
  // Blanks are dropped before digits are paired, so the 8 and F on either side of a blank form one
  // byte, and the final 0 is left without a partner.
  EXPECT_EQ(atr::AtrBytes("3B 8 F 0"), std::string("\x3B\x8F", 2));
  EXPECT_EQ(atr::AtrBytes(""), "");
}

// Any byte string parses without reading past its end and finishes with
// the default protocol or an error; a field of ten thousand digits too.
TEST(ParseAtr, FinishesOnArbitraryBytes) {
  // The fixed seed produces the same fields on every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int run = 0; run < 2000; ++run) {
    // Runs 0 to 1989 use 0 to 79 digits, odd counts included; the last ten use 10000 digits each.
    const int digits = run < 1990 ? static_cast<int>(random() % 80) : 10000;
    std::string field;
    for (int i = 0; i < digits; ++i) field += "0123456789ABCDEF"[random() % 16];
    const Result result = atr::ParseAtr(field);
    // Five lines is what even an empty field gives: the ATR heading, the echo, a blank line, the
    // Parsing heading and the error.
    ASSERT_GE(result.size(), 5u);
    const ResultLine& last = result.back();
    // Searching with rfind from position 0 can only match at the start, which makes this a prefix
    // test. The protocol number after the prefix is left open because it depends on the random
    // bytes.
    EXPECT_TRUE(last.kind == LineKind::kError || last.text.rfind("Default\tT = ", 0) == 0) << field;
  }
}

}  // namespace
