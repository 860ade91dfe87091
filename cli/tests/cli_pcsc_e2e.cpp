// tagwright-cli's PC/SC commands end to end: the built program against the
// simulated PC/SC reader in a private pcscd.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "exit_status.h"
#include "private_pcscd.h"
#include "program_run.h"

namespace {

using simtest::ProgramRun;

constexpr int kExitOk = ToInt(ExitStatus::kOk);
constexpr int kExitDevice = ToInt(ExitStatus::kDevice);
// A PC/SC error exits as a line without reply.
constexpr int kExitPcscError = ToInt(ExitStatus::kNoReply);

ProgramRun Cli(const std::vector<std::string>& arguments) {
  return simtest::RunProgram(TAGWRIGHT_CLI_PATH, arguments);
}

// Every test gets a daemon of its own, so inserted cards and simulator settings do not carry over
// to the next test.
class CliPcsc : public testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp before the daemon is made, and Google Test then leaves out the
    // test body, so no test sees the null pointer.
    if (const std::string why = pcsctest::PrivatePcscd::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    pcscd = std::make_unique<pcsctest::PrivatePcscd>();
  }
  // Runs exec on the simulated reader, with one argument for each line.
  ProgramRun Exec(std::vector<std::string> lines) {
    std::vector<std::string> arguments = {"--pcsc", pcscd->ReaderName(), "exec"};
    arguments.insert(arguments.end(), lines.begin(), lines.end());
    return Cli(arguments);
  }

  std::unique_ptr<pcsctest::PrivatePcscd> pcscd;
};

TEST_F(CliPcsc, ReadersListsTheReader) {
  const ProgramRun run = Cli({"readers"});
  EXPECT_EQ(run.exitStatus, kExitOk);
  EXPECT_EQ(run.out, pcscd->ReaderName() + "\n");
}

TEST_F(CliPcsc, ReadersWithoutPcscdFails) {
  // The daemon was running until here; stopping it makes the listing itself fail instead of
  // returning an empty list.
  pcscd->Stop();
  const ProgramRun run = Cli({"readers"});
  EXPECT_EQ(run.exitStatus, kExitDevice);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.starts_with("Can not open communication device!")) << run.err;
}

TEST_F(CliPcsc, InfoWithoutAndWithACard) {
  ProgramRun run = Cli({"--pcsc", pcscd->ReaderName(), "info"});
  EXPECT_EQ(run.exitStatus, kExitOk) << run.err;
  // Without a card the atr line is still printed, with nothing after the equals sign.
  EXPECT_EQ(run.out, "reader=" + pcscd->ReaderName() +
                         "\ndevice-id=TWS-PCSC-0001\nfirmware=TWPC 2.14\nrc632=yes\nstate=No card found\natr=\n");
  pcscd->Insert("inverse");
  // Changes the antenna answer, so the second info must read it afresh from the reader.
  pcscd->Control("rc632 off");
  run = Cli({"--pcsc", pcscd->ReaderName(), "info"});
  EXPECT_NE(run.out.find("\nrc632=no\nstate=Card present\natr=3F 65 25 00 2C 09 69 90 00\n"), std::string::npos)
      << run.out;
}

TEST_F(CliPcsc, UnknownReaderIsRefused) {
  const ProgramRun run = Cli({"--pcsc", "No Such Reader", "info"});
  EXPECT_EQ(run.exitStatus, kExitDevice);
  EXPECT_EQ(run.err, "Can not open reader!\n");
}

TEST_F(CliPcsc, ExecPrintsEachResponse) {
  pcscd->Insert("files");
  // Four lines but three responses, since the sleep prints nothing. Blanks between the hex digits
  // are optional. The last command is answered with 6D 00, an error status of the card, yet the
  // exit status stays zero because a reply did arrive.
  const ProgramRun run = Exec({"(select)00 A4 00 00 02 2F 00", "::sleep 10", "00B0000004", "80 10 00 00"});
  EXPECT_EQ(run.exitStatus, kExitOk) << run.err;
  EXPECT_EQ(run.out, "90 00\n54 61 67 77 90 00\n6D 00\n");
}

TEST_F(CliPcsc, ExecPowersACardThatPcscdPoweredDown) {
  pcscd->Insert("files");
  // This first run uses the card, so that there is something for the daemon to power down
  // afterwards.
  ASSERT_EQ(Cli({"--pcsc", pcscd->ReaderName(), "info"}).exitStatus, kExitOk);
  // pcscd powers the card down once nobody uses it.
  for (int i = 0; i < 300 && pcscd->Control("state").find("powered=no") == std::string::npos; ++i) {
    // At most 300 rounds of 100 ms, about 30 seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The loop can also end by its count, so the state is checked again before the real test begins.
  ASSERT_NE(pcscd->Control("state").find("powered=no"), std::string::npos);
  const ProgramRun run = Exec({"FFCA000000"});
  EXPECT_EQ(run.exitStatus, kExitOk) << run.err;
  EXPECT_EQ(run.out, "04 A1 B2 C3 90 00\n");
}

TEST_F(CliPcsc, ExecSkipsLinesThatSendNothing) {
  pcscd->Insert("files");
  const ProgramRun run = Exec({"", "(only a note)", "  ", "FFCA000000"});
  EXPECT_EQ(run.exitStatus, kExitOk) << run.err;
  EXPECT_EQ(run.out, "04 A1 B2 C3 90 00\n");
  EXPECT_EQ(run.err, "(only a note)\n");
}

TEST_F(CliPcsc, ExecRunsQuotedMacros) {
  pcscd->Insert("files");
  const std::filesystem::path macros = std::filesystem::temp_directory_path() / "tagwright-cli-pcsc.mac";
  // The macro ends at the blank line. Its three commands must give three responses, in the same
  // order.
  std::ofstream(macros) << "[Card:Read]\r\nFFCA000000\r\n00A40000021001\r\n00B0000002\r\n\r\n";
  const ProgramRun run =
      Cli({"--pcsc", pcscd->ReaderName(), "--macro-file", macros.string(), "exec", "\"Card:Read\""});
  // The program has finished by now, so the file can go before the checks, whatever their result.
  std::filesystem::remove(macros);
  EXPECT_EQ(run.exitStatus, kExitOk) << run.err;
  EXPECT_EQ(run.out, "04 A1 B2 C3 90 00\n90 00\n30 31 90 00\n");
}

TEST_F(CliPcsc, ExecWithoutACardPrintsTheTerminalsMessage) {
  const ProgramRun run = Exec({"FFCA000000"});
  EXPECT_EQ(run.exitStatus, kExitPcscError);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("PC/SC Error:"), std::string::npos) << run.err;
}

TEST_F(CliPcsc, ExecWithAnEmptyAnswerWarns) {
  // This card replies without any data. That gives a warning on stderr but is not a failure,
  // unlike the missing card above.
  pcscd->Insert("empty");
  const ProgramRun run = Exec({"00B00000"});
  EXPECT_EQ(run.exitStatus, kExitOk);
  EXPECT_EQ(run.err, "PC/SC Warning: No data returned!\n");
}

}  // namespace
