// tagwright-cli's atr and des commands end to end: the built program, no
// reader needed.
#include "program_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using simtest::ProgramRun;

// Plain numbers instead of the ExitStatus enum, so that a change of the values callers see makes
// these tests fail.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitAtrError = 4;

// A known-card list of our own, so that the tests do not depend on the
// machine's list.
class CliTools : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process ID and test name make the path unique, so tests running side by side do not
    // overwrite or remove each other's list.
    m_list = std::filesystem::temp_directory_path() /
             ("tagwright-atr-list-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
    // An entry is an ATR line followed by an indented description. The second entry is a pattern:
    // ".*" lets it match any ATR with the same first four bytes, including the one in the first
    // entry.
    std::ofstream(m_list) << "# test list\n"
                             "3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 01 00 00 00 00 6A\n"
                             "\tTest card of the contactless reader\n"
                             "\n"
                             "3B 8F 80 01 .*\n"
                             "\tAny card behind a PC/SC contactless reader\n";
  }
  void TearDown() override { std::filesystem::remove(m_list); }

  // Points the program at the list above through its environment. Tests that need another list
  // call RunProgram themselves.
  ProgramRun Cli(const std::vector<std::string>& arguments) const {
    return simtest::RunProgram(TAGWRIGHT_CLI_PATH, arguments, "", {"TAGWRIGHT_ATR_LIST=" + m_list.string()});
  }

  std::filesystem::path m_list;
};

// Text after the last newline is dropped, and empty lines are kept, which the comparison of the
// whole result needs.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

TEST_F(CliTools, AtrPrintsTheWholeResultAndTheKnownCard) {
  // The 20 bytes arrive as separate arguments and must be joined into one ATR.
  const ProgramRun run = Cli({"atr", "3B", "8F", "80", "01", "80", "4F", "0C", "A0", "00", "00", "03", "06", "03", "00",
                              "01", "00", "00", "00", "00", "6A"});
  EXPECT_EQ(run.exitStatus, kExitOk) << run.err;
  // T0 is 8F: the high digit 8 announces only TD(1), and the low digit F gives 15 historical
  // characters. TCK is valid because the exclusive or of the bytes from T0 up to the last
  // historical character is 6A, the value of TCK itself. Both list entries match, and they are
  // printed in file order.
  const std::vector<std::string> expected = {"ATR",
                                             "3B8F8001804F0CA000000306030001000000006A",
                                             "",
                                             "Parsing",
                                             "TS\t3Bh\tDirect Convention",
                                             "",
                                             "T0\t8Fh\tY(1) = TD(1) present",
                                             "\t\tK = 15 historical characters",
                                             "",
                                             "TD(1)\t80h\tY(2) = TD(2) present",
                                             "\t\tT = 0",
                                             "",
                                             "TD(2)\t01h\tY(3) = no interface bytes present",
                                             "\t\tT = 1",
                                             "",
                                             "K\t804F0CA00000030603000100000000h",
                                             "\t\".O.............\"",
                                             "",
                                             "TCK\t6Ah\tTCK valid",
                                             "",
                                             "Default\tT = 0",
                                             "",
                                             "Known cards",
                                             "\tTest card of the contactless reader",
                                             "\tAny card behind a PC/SC contactless reader"};
  EXPECT_EQ(Lines(run.out), expected) << run.out;
}

TEST_F(CliTools, AtrTakesOneArgumentWithBlanksAndLowerCase) {
  const ProgramRun run = Cli({"atr", "3b 00"});
  EXPECT_EQ(run.exitStatus, kExitOk) << run.err;
  const auto lines = Lines(run.out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "3B00");
  // Known list, unknown card: the heading alone.
  EXPECT_EQ(lines.back(), "Known cards");
}

TEST_F(CliTools, AtrWithAnErrorExitsFour) {
  // T0 announces TD(1), whose 01 names T = 1, so a TCK has to follow. 80 xor 01 is 81, and the 00
  // given here is therefore wrong.
  const ProgramRun badTck = Cli({"atr", "3B 80 01 00"});
  EXPECT_EQ(badTck.exitStatus, kExitAtrError);
  EXPECT_NE(badTck.out.find("TCK\t00h\tERROR (TCK not correct)\n"), std::string::npos) << badTck.out;
  // No bytes at all count as an ATR with an error, not as a usage mistake; the line under the ATR
  // heading is then empty.
  const ProgramRun empty = Cli({"atr"});
  EXPECT_EQ(empty.exitStatus, kExitAtrError);
  EXPECT_EQ(Lines(empty.out), (std::vector<std::string>{"ATR", "", "", "Parsing", "ERROR (no more data available)"}));
}

TEST_F(CliTools, AtrRefusesOtherCharacters) {
  const ProgramRun run = Cli({"atr", "3B:00"});
  // A character that cannot belong to an ATR is refused before any output, whereas a readable ATR
  // with wrong content is printed and exits with 4.
  EXPECT_EQ(run.exitStatus, kExitUsage);
  EXPECT_TRUE(run.out.empty());
  EXPECT_NE(run.err.find("hexadecimal digits and blanks"), std::string::npos) << run.err;
}

TEST_F(CliTools, AtrWithoutAListHasNoKnownCards) {
  const ProgramRun run = simtest::RunProgram(TAGWRIGHT_CLI_PATH, {"atr", "3B 00"}, "",
                                             {"TAGWRIGHT_ATR_LIST=" + m_list.string() + ".missing"});
  // The list is an extra: if it cannot be read, the parsed ATR still counts as success.
  EXPECT_EQ(run.exitStatus, kExitOk) << run.err;
  // A named list that cannot be read is reported under the heading.
  EXPECT_NE(run.out.find("Known cards\n\tThe list of known cards could not be read"), std::string::npos) << run.out;
}

// FIPS PUB 81's "Now is the time for all " in ECB and CBC; the two-key
// triple DES results were computed with OpenSSL (enc -des-ede-ecb and
// -des-ede-cbc, -nopad).
struct DesCase {
  // Becomes the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  std::vector<std::string> options;
  const char* cipher;
};

// 48 digits are 24 bytes, exactly three DES blocks, so no padding enters the results.
constexpr const char* kPlain = "4E6F77206973207468652074696D6520666F7220616C6C20";

// CliTools is already a Test, so only the parameter interface is added to it.
class CliDes : public CliTools, public ::testing::WithParamInterface<DesCase> {};

TEST_P(CliDes, EncryptsAndDecryptsBack) {
  std::vector<std::string> encrypt{"des"};
  encrypt.insert(encrypt.end(), GetParam().options.begin(), GetParam().options.end());
  // Copied while it holds just the command and its options, so both directions run with the same
  // key, IV and mode.
  std::vector<std::string> decrypt = encrypt;
  encrypt.insert(encrypt.end(), {"encrypt", kPlain});
  decrypt.insert(decrypt.end(), {"decrypt", GetParam().cipher});
  const ProgramRun encrypted = Cli(encrypt);
  EXPECT_EQ(encrypted.exitStatus, kExitOk) << encrypted.err;
  EXPECT_EQ(encrypted.out, std::string(GetParam().cipher) + "\n");
  const ProgramRun decrypted = Cli(decrypt);
  EXPECT_EQ(decrypted.exitStatus, kExitOk) << decrypted.err;
  EXPECT_EQ(decrypted.out, std::string(kPlain) + "\n");
}

// A key of 16 digits selects single DES and one of 32 digits triple DES. CBC applies when --ecb is
// absent. The cases also vary the writing on purpose: a lower-case key, the form --key=VALUE, and
// options in a different order.
INSTANTIATE_TEST_SUITE_P(
    Published, CliDes,
    ::testing::Values(DesCase{"DesEcb", {"--ecb", "--key", "0123456789abcdef"},
                              "3FA40E8A984D48156A271787AB8883F9893D51EC4B563B53"},
                      DesCase{"DesCbc", {"--key=0123456789ABCDEF", "--iv", "1234567890ABCDEF"},
                              "E5C7CDDE872BF27C43E934008C389C0F683788499A7C05F6"},
                      DesCase{"TripleDesEcb", {"--key", "0123456789ABCDEFFEDCBA9876543210", "--ecb"},
                              "D80A0D8B2BAE5E4E6A0094171ABCFC2775D2235A706E232C"},
                      DesCase{"TripleDesCbc", {"--iv", "1234567890ABCDEF", "--key", "0123456789ABCDEFFEDCBA9876543210"},
                              "F85D4AB92066789E1D0430671F28AE7AB9627D35385D2E24"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTools, DesPadsWithTheToolsRules) {
  // Data of 18 digits become two blocks; a 4-digit key and a 2-digit IV get
  // leading zeros.
  const ProgramRun shortInputs = Cli({"des", "--key", "1234", "--iv", "12", "encrypt", "0123456789ABCDEF01"});
  const ProgramRun padded = Cli({"des", "--key", "0000000000001234", "--iv", "0000000000000012", "encrypt",
                                 "0123456789ABCDEF0100000000000000"});
  EXPECT_EQ(shortInputs.exitStatus, kExitOk) << shortInputs.err;
  // Two blocks make 32 digits, and the newline is the 33rd character.
  EXPECT_EQ(shortInputs.out.size(), 33u);
  EXPECT_EQ(shortInputs.out, padded.out);
}

// The message is a fragment to be found somewhere on stderr, not the whole text.
struct UsageCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* message;
};

class CliDesUsage : public CliTools, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(CliDesUsage, IsAUsageError) {
  const ProgramRun run = Cli(GetParam().arguments);
  EXPECT_EQ(run.exitStatus, kExitUsage);
  // A refused call must not leave a partial result on stdout.
  EXPECT_TRUE(run.out.empty()) << run.out;
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
}

// The long key has 33 digits and the long IV 17, each one above its limit. There is no --cbc
// option, because CBC is what des does without --ecb.
INSTANTIATE_TEST_SUITE_P(
    BadInput, CliDesUsage,
    ::testing::Values(UsageCase{"BadData", {"des", "encrypt", "12G4"}, "the data is not hexadecimal"},
                      UsageCase{"BadKey", {"des", "--key", "01-23", "encrypt", "00"}, "the key is not hexadecimal"},
                      UsageCase{"LongKey", {"des", "--key", std::string(33, '1'), "encrypt", "00"}, "at most 32"},
                      UsageCase{"LongIv", {"des", "--iv", std::string(17, '1'), "encrypt", "00"}, "at most 16"},
                      UsageCase{"NoMode", {"des", "00"}, "encrypt or decrypt"},
                      UsageCase{"NoData", {"des", "decrypt"}, "encrypt or decrypt"},
                      UsageCase{"MissingValue", {"des", "encrypt", "00", "--key"}, "--key needs a value"},
                      UsageCase{"UnknownOption", {"des", "--cbc", "encrypt", "00"}, "unknown des option"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTools, HelpNamesBothCommands) {
  const ProgramRun run = Cli({"--help"});
  EXPECT_EQ(run.exitStatus, kExitOk);
  EXPECT_NE(run.out.find("tagwright-cli atr HEX..."), std::string::npos);
  EXPECT_NE(run.out.find("tagwright-cli des [--key HEX] [--iv HEX] [--ecb] [--desfire] encrypt|decrypt DATA"),
            std::string::npos);
}

// The version is the project's, as the build gives it to the program.
TEST_F(CliTools, VersionPrintsTheProjectVersion) {
  // In the second call --version stands between other options and a command; it must win over
  // info, so the port plays no part in the result.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--version"}, {"--port", "com1", "--version", "info"}}) {
    const ProgramRun run = Cli(arguments);
    EXPECT_EQ(run.exitStatus, kExitOk);
    EXPECT_EQ(run.out, std::string("tagwright-cli ") + TAGWRIGHT_PRODUCT_VERSION + "\n");
  }
  EXPECT_NE(Cli({"--help"}).out.find("tagwright-cli --version"), std::string::npos);
}

}  // namespace
