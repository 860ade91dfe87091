// tagwright-cli end to end: the built program against the reader simulator.
#include "exit_status.h"
#include "program_run.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using simtest::ProgramRun;
using simtest::SimProcess;

constexpr int kExitOk = ToInt(ExitStatus::kOk);
constexpr int kExitUsage = ToInt(ExitStatus::kUsage);
constexpr int kExitDevice = ToInt(ExitStatus::kDevice);
constexpr int kExitNoReply = ToInt(ExitStatus::kNoReply);
constexpr int kExitCardFailure = ToInt(ExitStatus::kCardFailure);

// Runs the built program once and waits for its end; the empty third argument sits between the
// arguments and the environment entries.
ProgramRun Cli(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
  return simtest::RunProgram(TAGWRIGHT_CLI_PATH, arguments, "", environment);
}

// Splits at each newline and drops whatever follows the last one, so a line counts only if it was
// ended. Empty lines are kept: "a\n\nb\n" gives three entries.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// One simulated reader and the model name that info must print for it.
struct FamilyLine {
  const char* family;
  int baud;
  const char* protocol;
  const char* model;
};

class Info : public ::testing::TestWithParam<FamilyLine> {};

// Every family, and between them every rate and both protocols.
TEST_P(Info, IdentifiesTheSimulatedReader) {
  const FamilyLine& c = GetParam();
  // Only the simulator is told rate, protocol and station. The program gets just the port, so it
  // has to find out the rest by itself.
  SimProcess sim({"--reader", std::string("family=") + c.family + ",baud=" + std::to_string(c.baud) +
                                  ",protocol=" + c.protocol + ",station=2C"});
  const ProgramRun run = Cli({"--port", sim.port(), "info"});
  ASSERT_EQ(run.exitStatus, kExitOk) << run.err;
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 6u) << run.out;
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. The values of these two lines are left open.
  EXPECT_EQ(lines[0].rfind("version=", 0), 0u);
  EXPECT_EQ(lines[1].rfind("device-id=", 0), 0u);
  EXPECT_EQ(lines[2], std::string("family=") + c.model);
  EXPECT_EQ(lines[3], std::string("protocol=") + c.protocol);
  EXPECT_EQ(lines[4], "baud=" + std::to_string(c.baud));
  // The reader's own station ID, also when the ASCII protocol addressed it
  // through the broadcast station.
  EXPECT_EQ(lines[5], "station=2C");
}

// Short version names such as gemel-2 must lead to the same model as the full ones such as
// gemel-2.3, and a family that is not recognized must still be identified, as CReaderUnknown.
INSTANTIATE_TEST_SUITE_P(
    EveryFamily, Info,
    ::testing::Values(FamilyLine{"kelvo-1.0", 9600, "ascii", "CReaderKelvo10"},
                      FamilyLine{"kelvo-1", 19200, "binary", "CReaderKelvo10"},
                      FamilyLine{"cardis-1", 38400, "ascii", "CReaderCardis10"},
                      FamilyLine{"gemel-2.0", 57600, "binary", "CReaderGemel20"},
                      FamilyLine{"gemel-2.1", 115200, "ascii", "CReaderGemel20"},
                      FamilyLine{"gemel-2.2", 230400, "binary", "CReaderGemel20"},
                      FamilyLine{"gemel-2.3", 460800, "ascii", "CReaderGemel20"},
                      FamilyLine{"gemel-2", 9600, "binary", "CReaderGemel20"},
                      FamilyLine{"polyvant-1.0", 19200, "ascii", "CReaderPolyvant10"},
                      FamilyLine{"polyvant-1.1", 460800, "binary", "CReaderPolyvant10"},
                      FamilyLine{"polyvant-1", 115200, "binary", "CReaderPolyvant10"},
                      FamilyLine{"cardis-1", 57600, "binary", "CReaderCardis10"},
                      FamilyLine{"bootloader-1", 57600, "binary", "CReaderBootloader01"},
                      FamilyLine{"unknown", 38400, "binary", "CReaderUnknown"}),
    [](const auto& info) {
      // Rate and protocol are part of the name because cardis-1 occurs twice and test names must
      // be unique.
      std::string name = std::string(info.param.family) + "_" + std::to_string(info.param.baud) + "_" +
                         info.param.protocol;
      // Google Test accepts only letters, digits and underscores here, so "kelvo-1.0" at 9600 in
      // ASCII becomes "kelvo_1_0_9600_ascii".
      for (char& ch : name) {
        if (ch == '-' || ch == '.') ch = '_';
      }
      return name;
    });

// The parameterized tests register as EveryFamily/Info, so this plain test can use the name Info
// without mixing fixtures in one suite.
TEST(Info, ManualSettingsSkipDetection) {
  SimProcess sim({"--reader", "family=gemel-2.3,baud=57600,protocol=binary,station=07"});
  const ProgramRun run = Cli({"--port", sim.port(), "--baud", "57600", "--protocol", "binary", "--station", "07", "info"});
  ASSERT_EQ(run.exitStatus, kExitOk) << run.err;
  EXPECT_NE(run.out.find("station=07\n"), std::string::npos);
  // The simulator runs at 57600. With a rate given by hand the open goes through even though
  // nobody answers at 9600, so the failure belongs to the line and not to the device.
  const ProgramRun wrong = Cli({"--port", sim.port(), "--baud", "9600", "exec", "version"});
  EXPECT_EQ(wrong.exitStatus, kExitNoReply) << "a reader at another rate stays silent";
}

TEST(Exec, AsciiRepliesAreTextAndRemarksGoToStderr) {
  SimProcess sim({"--reader", "family=polyvant-1.1", "--card", "mifare1k:uid=04A1B2C3"});
  const ProgramRun run = Cli({"--port", sim.port(), "exec", "(Read UID)select", "read register:0A", "rp0A"});
  ASSERT_EQ(run.exitStatus, kExitOk) << run.err;
  // The spelled-out "read register:0A" and the short "rp0A" must give the same reply, hence 01
  // twice. The remark in front of select must not show up on stdout.
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"04A1B2C3", "01", "01"}));
  EXPECT_NE(run.err.find("(Read UID)"), std::string::npos);
}

TEST(Exec, BinaryRepliesAreHexPairs) {
  SimProcess sim({"--reader", "family=gemel-2.3,protocol=binary", "--card", "mifare1k:uid=04A1B2C3"});
  const ProgramRun run = Cli({"--port", sim.port(), "exec", "select", "read register:0A"});
  ASSERT_EQ(run.exitStatus, kExitOk) << run.err;
  // The same UID that the ASCII protocol prints as 04A1B2C3 appears here in pairs with blanks,
  // because binary replies are bytes and not text.
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"04 A1 B2 C3", "01"}));
}

TEST(Exec, CarriageReturnMarksAndCardOperations) {
  SimProcess sim({"--reader", "family=polyvant-1.1", "--card", "mifare1k:uid=04A1B2C3"});
  const ProgramRun run = Cli({"--port", sim.port(), "exec", "select", "login:01 AA FFFFFFFFFFFF",
                              "write block:04 00112233445566778899AABBCCDDEEFF", "read block:04"});
  ASSERT_EQ(run.exitStatus, kExitOk) << run.err;
  const auto lines = Lines(run.out);
  // Four lines sent, four replies printed, so the index of a reply equals the index of its line: 1
  // is the login and 3 the read.
  ASSERT_EQ(lines.size(), 4u) << run.out;
  EXPECT_EQ(lines[1], "L");
  EXPECT_EQ(lines[3], "00112233445566778899AABBCCDDEEFF");
  // Asks the simulator for the block directly, so the check does not depend on the program's own
  // read command.
  EXPECT_EQ(sim.control("card read-block 4"), "00112233445566778899AABBCCDDEEFF");
}

TEST(Exec, LineWithoutReplyGivesExitStatusThree) {
  SimProcess sim({"--reader", "family=polyvant-1.1"});
  sim.control("fault mute on");
  // Naming the rate lets the open succeed although the reader is mute; the silence is then met
  // line by line. Two lines are sent to show that the run goes on after the first one without a
  // reply.
  const ProgramRun run = Cli({"--port", sim.port(), "--baud", "9600", "exec", "version", "select"});
  EXPECT_EQ(run.exitStatus, kExitNoReply);
  EXPECT_EQ(Lines(run.err), (std::vector<std::string>{"no reply", "no reply"}));
}

TEST(Exec, LinesThatSendNothingAreSkipped) {
  SimProcess sim({"--reader", "family=polyvant-1.1"});
  // Of the four arguments only "version" is sent. The note is echoed to stderr, while the empty
  // and the blank line leave no trace at all.
  const ProgramRun run = Cli({"--port", sim.port(), "--baud", "9600", "exec", "", "(just a note)", "   ", "version"});
  ASSERT_EQ(run.exitStatus, kExitOk) << run.err;
  EXPECT_EQ(Lines(run.out).size(), 1u) << run.out;
  EXPECT_EQ(Lines(run.err), (std::vector<std::string>{"(just a note)"}));
  sim.control("fault mute on");
  // The empty line at the end must not turn the earlier missing reply back into success.
  const ProgramRun muted = Cli({"--port", sim.port(), "--baud", "9600", "exec", "(note)", "version", ""});
  EXPECT_EQ(muted.exitStatus, kExitNoReply);
  EXPECT_EQ(Lines(muted.err), (std::vector<std::string>{"(note)", "no reply"})) << "only the line that sends counts";
}

TEST(Exec, ResetAloneReopensTheReader) {
  SimProcess sim({"--reader", "family=polyvant-1.1"});
  const ProgramRun run = Cli({"--port", sim.port(), "exec", "reset", "version"});
  ASSERT_EQ(run.exitStatus, kExitOk) << run.err;
  EXPECT_NE(run.err.find("reader reopened"), std::string::npos);
  // The single line is the reply to "version"; the reset itself leaves only its notice on stderr.
  EXPECT_EQ(Lines(run.out).size(), 1u);
}

TEST(Exec, TraceAndTimingGoToStderr) {
  SimProcess sim({"--reader", "family=polyvant-1.1"});
  const ProgramRun run = Cli({"--port", sim.port(), "--trace", "--timing", "exec", "version"});
  ASSERT_EQ(run.exitStatus, kExitOk) << run.err;
  // The ASCII version command is the single letter v, and the trace shows it between the arrows.
  EXPECT_NE(run.err.find(">>v<<"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(" ms)"), std::string::npos) << run.err;
}

TEST(Exec, QuotedLinesRunMacros) {
  SimProcess sim({"--reader", "family=polyvant-1.1", "--card", "mifare1k:uid=04A1B2C3"});
  const std::string file = ::testing::TempDir() + "/cli-macros.mac";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the program reads it. Binary mode keeps the CR LF line ends as written.
  std::ofstream(file, std::ios::binary) << "[Mifare:Read]\r\nselect\r\n::sleep 10\r\nread register:0A\r\n\r\n[Empty:None]\r\n\r\n";
  ProgramRun run = Cli({"--port", sim.port(), "--macro-file", file, "exec", "\"Mifare:Read\""});
  ASSERT_EQ(run.exitStatus, kExitOk) << run.err;
  // The macro has three lines, but "::sleep 10" gives no output, so two replies remain.
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"04A1B2C3", "01"}));
  run = Cli({"--port", sim.port(), "--macro-file", file, "exec", "\"Empty:None\""});
  // A macro that exists but holds no lines is a usage error, not a run that succeeds with nothing
  // to do.
  EXPECT_EQ(run.exitStatus, kExitUsage);
}

TEST(Errors, PortsThatCannotBeOpened) {
  struct Case {
    std::string port;
    std::string reason;
  };
  // Three different ways to fail: a path that is missing, a device that exists but is not serial,
  // and a name that is no port name. They share the first message and the exit status, so only the
  // reason tells them apart.
  for (const Case& c : {Case{"/dev/does-not-exist", "No such file or directory"}, Case{"/dev/null", "not a serial device"},
                        Case{"LPT1", "not a port name"}}) {
    const ProgramRun run = Cli({"--port", c.port, "info"});
    EXPECT_EQ(run.exitStatus, kExitDevice) << c.port;
    EXPECT_NE(run.err.find("Can not open communication device!"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
  }
}

TEST(Errors, SilentLineIsNoReader) {
  SimProcess sim({"--reader", "family=polyvant-1.1"});
  sim.control("fault mute on");
  // No rate is given, so the program has to search for the reader. Silence therefore ends the open
  // with a device error, unlike the muted runs with --baud, which end as lines without reply.
  const ProgramRun run = Cli({"--port", sim.port(), "info"});
  EXPECT_EQ(run.exitStatus, kExitDevice);
  EXPECT_NE(run.err.find("no reader answered"), std::string::npos) << run.err;
}

// Counts the reader's "v" commands (identification and the "version" line)
// until `wanted` arrived, so that the line is pulled exactly while the
// program waits in its "::sleep".
void AwaitVersionCommands(SimProcess& sim, int wanted) {
  // The deadline ends the wait even if the commands never arrive, so the thread that calls this
  // can still be joined.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int seen = 0;
  while (seen < wanted && std::chrono::steady_clock::now() < deadline) {
    std::istringstream history(sim.control("reader history"));
    for (std::string command; history >> command;) seen += command == "v" ? 1 : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TEST(Errors, DeviceThatVanishesMidRunIsReported) {
  SimProcess sim({"--reader", "family=polyvant-1.1"});
  // Cli blocks until the program has ended, so the hangup has to come from a second thread.
  std::thread unplug([&sim] {
    AwaitVersionCommands(sim, 2);
    sim.control("hangup");
  });
  // The pause separates the two version lines: a hangup during it leaves the first reply intact
  // and hits the second line.
  const ProgramRun run = Cli({"--port", sim.port(), "--baud", "9600", "exec", "version", "::sleep 3000", "version"});
  // Joined before the checks, because destroying a thread that is still joinable ends the whole
  // test program, and because the thread uses sim by reference.
  unplug.join();
  EXPECT_EQ(run.exitStatus, kExitDevice);
  EXPECT_NE(run.err.find("Communication device lost"), std::string::npos) << run.err;
  EXPECT_EQ(Lines(run.out).size(), 1u) << "the first version was printed";
}

TEST(Errors, UsageMistakes) {
  // In turn: no arguments, no port, exec without lines, an unknown command, a protocol without a
  // rate, and a station above one byte (1FF is 511). The usage status, rather than the device
  // status, shows that the mistake is reported before the port matters.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{}, {"info"}, {"--port", "com1", "exec"}, {"--port", "com1", "bogus"},
                                             {"--port", "com1", "--protocol", "binary", "info"},
                                             {"--port", "com1", "--station", "1FF", "info"}}) {
    EXPECT_EQ(Cli(arguments).exitStatus, kExitUsage);
  }
}

// Gives each test its own directory with a firmware image made by the real image tool, so these
// tests cover the tool and the program together.
class Firmware : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "/cli-firmware-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs the writable buffer of the string,
    // which then holds the real directory name.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // 5 * 249 - 100 is 1145 bytes, so the data is not a whole multiple of 249. The update tests
    // expect the image made from it to go out as five frames.
    std::ofstream(dir_ + "/plain.bin", std::ios::binary) << std::string(5 * 249 - 100, 'p');
    const ProgramRun efw = simtest::RunProgram(TAGWRIGHT_EFW_PATH, {"--password", "s3cret", dir_ + "/plain.bin"});
    ASSERT_EQ(efw.exitStatus, kExitOk) << efw.err;
  }
  // Runs even when an assertion in SetUp failed, so the directory also goes away if the image tool
  // did not work.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // The tool is given no output name; the tests rely on it writing plain.efw next to plain.bin.
  std::string Image() const { return dir_ + "/plain.efw"; }

  std::string dir_;
};

// The frame count has to fit the image that SetUp builds; change both together.
constexpr const char* kBootloaderOfFiveFrames = "family=bootloader-1,bootloader-frames=5";

TEST_F(Firmware, ImageUpdatesTheBootloader) {
  SimProcess sim({"--reader", kBootloaderOfFiveFrames});
  const ProgramRun run = Cli({"--port", sim.port(), "firmware", Image(), "--password", "s3cret", "--eeprom"});
  EXPECT_EQ(run.exitStatus, kExitOk) << run.err;
  // Only the final message belongs on stdout. The progress per frame goes to stderr, where the
  // next check looks for it.
  EXPECT_EQ(run.out, "Upload complete!\n");
  EXPECT_NE(run.err.find("frame 4 of 5"), std::string::npos) << run.err;
}

TEST_F(Firmware, ApplicationFirmwareIsSwitchedWithThePin) {
  // All three runs below talk to this one simulator, so each refused attempt must leave the reader
  // in a state from which the next can start.
  SimProcess sim({"--reader", "family=polyvant-1.1,bootloader-frames=5,pin=1234ABCD"});
  ProgramRun run = Cli({"--port", sim.port(), "firmware", Image(), "--password", "s3cret"});
  EXPECT_EQ(run.exitStatus, kExitDevice);
  // Without a PIN the message has to name the option that is needed.
  EXPECT_NE(run.err.find("--pin"), std::string::npos) << run.err;
  run = Cli({"--port", sim.port(), "firmware", Image(), "--password", "s3cret", "--pin", "00000000"});
  EXPECT_EQ(run.exitStatus, kExitDevice);
  // The CR LF inside the message is part of its text; the program adds only the newline at the
  // end.
  EXPECT_EQ(run.out, "Error activating Bootloader!\r\nBe sure the PIN Code is correct!\n");
  run = Cli({"--port", sim.port(), "firmware", Image(), "--password", "s3cret", "--pin", "1234ABCD"});
  EXPECT_EQ(run.exitStatus, kExitOk) << run.err;
  EXPECT_EQ(run.out, "Upload complete!\n");
}

// A control command for the simulator, and the message that must follow on stdout, without its
// closing newline.
struct FirmwareFailure {
  const char* fault;
  const char* message;
};

// Firmware already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class FirmwareFailures : public Firmware, public ::testing::WithParamInterface<FirmwareFailure> {};

TEST_P(FirmwareFailures, EndWithThePagesMessage) {
  const FirmwareFailure& c = GetParam();
  SimProcess sim({"--reader", kBootloaderOfFiveFrames});
  // Set before the program starts, so the fault is in place for the whole upload.
  sim.control(c.fault);
  const ProgramRun run = Cli({"--port", sim.port(), "firmware", Image(), "--password", "s3cret"});
  EXPECT_EQ(run.exitStatus, kExitDevice) << c.fault;
  // All the faults share one exit status, so the exact text is what tells them apart.
  EXPECT_EQ(run.out, std::string(c.message) + "\n") << c.fault;
}

INSTANTIATE_TEST_SUITE_P(
    BootloaderFaults, FirmwareFailures,
    ::testing::Values(FirmwareFailure{"fault bootloader E", "Error during update process!\n\rRetry update process."},
                      FirmwareFailure{"fault bootloader F", "Frame error!"},
                      FirmwareFailure{"fault bootloader X", "Firmware type does not match with modul type!"},
                      FirmwareFailure{"fault bootloader silent 6", "Reader does not respond!"}),
    [](const auto& info) {
      // Cuts the common prefix, then replaces blanks: "fault bootloader silent 6" becomes
      // "silent_6".
      std::string name = std::string(info.param.fault).substr(std::string_view("fault bootloader ").size());
      for (char& ch : name) {
        if (ch == ' ') ch = '_';
      }
      return name;
    });

TEST_F(Firmware, WrongPasswordOrFileSendsNothing) {
  SimProcess sim({"--reader", kBootloaderOfFiveFrames});
  ProgramRun run = Cli({"--port", sim.port(), "firmware", Image(), "--password", "wrong"});
  EXPECT_EQ(run.exitStatus, kExitDevice);
  EXPECT_EQ(run.out, "Password incorrect or invalid firmware file!\n");
  // Ten bytes, for the message about a file that is too small.
  std::ofstream(dir_ + "/tiny.efw", std::ios::binary) << "0123456789";
  run = Cli({"--port", sim.port(), "firmware", dir_ + "/tiny.efw", "--password", "s3cret"});
  EXPECT_EQ(run.out, "File too small, nothing to update!\n");
  run = Cli({"--port", sim.port(), "firmware", dir_ + "/missing.efw", "--password", "s3cret"});
  // A file that cannot be found is a mistake in the call, whereas a wrong password ends with the
  // device status.
  EXPECT_EQ(run.exitStatus, kExitUsage);
}

// The parameter is the protocol name, passed on to the simulator; both protocols must give the
// same output.
class Desfire : public ::testing::TestWithParam<const char*> {};

TEST_P(Desfire, CommandsRun) {
  const char* protocol = GetParam();
  SimProcess sim({"--reader", std::string("family=polyvant-1.1,auto-start=off,protocol=") + protocol, "--card",
                  "desfire"});
  // Commands come in pairs of a number and its data, with "-" standing for no data. Each Cli call
  // here is a session of its own on the same simulated card.
  ProgramRun run = Cli({"--port", sim.port(), "desfire", "47", "-"});
  EXPECT_EQ(run.exitStatus, kExitOk) << protocol << run.err;
  run = Cli({"--port", sim.port(), "desfire", "11", "-"});
  EXPECT_EQ(run.exitStatus, kExitOk) << protocol << run.err;
  // A successful answer starts with the status 00, and the blank after it shows that data follows.
  EXPECT_EQ(run.out.rfind("00 ", 0), 0u) << protocol << ": " << run.out;
  run = Cli({"--port", sim.port(), "desfire", "21", "000000FFFFFF"});
  EXPECT_EQ(run.out, "R\n") << protocol;
  // A marker letter takes the place of the hex pairs on failure: R goes with the card failure
  // status here, while the question mark below goes with the usage status.
  EXPECT_EQ(run.exitStatus, kExitCardFailure);
  run = Cli({"--port", sim.port(), "desfire", "40", "-"});
  EXPECT_EQ(run.out, "?\n") << protocol;
  EXPECT_EQ(run.exitStatus, kExitUsage);
  run = Cli({"--port", sim.port(), "desfire", "9", "112233"});
  EXPECT_EQ(run.out, "D A0\n") << protocol << ": select an application that does not exist";
}

// 32 digits, or 16 bytes; the callers put one more byte in front.
std::string ZeroKey() { return std::string(32, '0'); }

// One run is one session: the authentication and the stored file settings of
// earlier commands hold for the later ones.
TEST_P(Desfire, OneRunAuthenticatesThenWritesAndReadsAMacedFile) {
  const char* protocol = GetParam();
  SimProcess sim({"--reader", std::string("family=polyvant-1.1,auto-start=off,protocol=") + protocol, "--card",
                  "desfire"});
  const std::string data = "00112233445566778899AABBCCDDEEFF";
  // Ten pairs that build on each other, so their order matters: the file is created, written and
  // read only after its application was made and selected. Lengths have the low byte first: 100000
  // is 10 00 00, or 16, which matches the 16 bytes of data.
  ProgramRun run = Cli({"--port", sim.port(), "desfire", "47", "-", "9", "000000", "1", "00" + ZeroKey(), "6",
                        "0A00000F02", "9", "0A0000", "1", "00" + ZeroKey(), "32", "01010000", "15", "100000", "23",
                        "000000" + data, "21", "000000100000"});
  ASSERT_EQ(run.exitStatus, kExitOk) << protocol << run.err << run.out;
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 10u) << run.out;
  for (size_t i = 1; i < 9; ++i) EXPECT_EQ(lines[i], "00") << protocol << " command " << i;
  // The status 00 and then the 16 bytes written before, 17 pairs in all.
  EXPECT_EQ(lines[9], "00 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF") << protocol;

  // A new run is a new session: the file is not readable without authenticating.
  run = Cli({"--port", sim.port(), "desfire", "47", "-", "9", "0A0000", "32", "01010000", "21", "000000100000"});
  EXPECT_EQ(run.exitStatus, kExitCardFailure) << protocol << run.out;
  // A run stops at its first failure, so four lines for four commands show that it was the last
  // one, the read, that failed.
  EXPECT_EQ(Lines(run.out).size(), 4u) << run.out;
}

// One command line after the port, with the exit status and the kind of each output line it must
// give.
struct DesfireSequence {
  const char* name;
  std::vector<std::string> arguments;
  int exitStatus;
  std::vector<std::string> markers;  // the first character of each output line; '-' for a marker-less line
};

// Google Test finds this by argument lookup and then shows the short name instead of a dump of the
// bytes.
void PrintTo(const DesfireSequence& sequence, std::ostream* out) { *out << sequence.name; }

class DesfireSequences : public ::testing::TestWithParam<DesfireSequence> {};

// The first failing command gives the exit status; the commands after it run
// only with --keep-going.
TEST_P(DesfireSequences, StopAtTheFirstFailureUnlessKeepGoing) {
  const DesfireSequence& c = GetParam();
  SimProcess sim({"--reader", "family=polyvant-1.1,auto-start=off", "--card", "desfire"});
  std::vector<std::string> arguments{"--port", sim.port()};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  const ProgramRun run = Cli(arguments);
  EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
  std::vector<std::string> markers;
  for (const std::string& line : Lines(run.out)) {
    // n hex pairs joined by blanks take 3n - 1 characters, so their length leaves 2 when divided
    // by 3: "00" has 2. Failure lines do not: "D A0" has 4 and gives D, "?" has 1 and gives
    // itself.
    markers.push_back(line.size() % 3 == 2 ? "-" : line.substr(0, 1));
  }
  EXPECT_EQ(markers, c.markers) << run.out;
}

// Exit statuses are written as numbers here, so a change of the enum values shows up. In the third
// case both "?" and "D" fail, and the status is 1 because "?" came first. In the fourth the pair
// before "zz" would be valid but is not run, so the pairs are checked before the first is sent.
// The option --keep-going is taken before and after the command word.
INSTANTIATE_TEST_SUITE_P(
    Cases, DesfireSequences,
    ::testing::Values(
        DesfireSequence{"StopsAtTheFailure", {"desfire", "47", "-", "9", "112233", "11", "-"}, 4, {"-", "D"}},
        DesfireSequence{"KeepGoingRunsTheRest",
                        {"--keep-going", "desfire", "47", "-", "9", "112233", "11", "-"},
                        4,
                        {"-", "D", "-"}},
        DesfireSequence{"FirstFailureCountsNotTheWorst",
                        {"desfire", "--keep-going", "47", "-", "40", "-", "9", "112233", "11", "-"},
                        1,
                        {"-", "?", "D", "-"}},
        DesfireSequence{"MalformedPairRunsNothing", {"desfire", "47", "-", "zz", "-"}, 1, {}},
        DesfireSequence{"OddArgumentsAreAUsageError", {"desfire", "47", "-", "11"}, 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(BothProtocols, Desfire, ::testing::Values("ascii", "binary"),
                         [](const auto& info) { return std::string(info.param); });

TEST(Ports, NamedPortsAreListedFirst) {
  SimProcess sim;
  const ProgramRun run = Cli({"ports"}, {"TAGWRIGHT_PORTS=" + sim.port()});
  ASSERT_EQ(run.exitStatus, kExitOk) << run.err;
  ASSERT_FALSE(Lines(run.out).empty());
  // Just the first line is compared, since ports of the machine itself may follow.
  EXPECT_EQ(Lines(run.out)[0], sim.port());
}

}  // namespace
