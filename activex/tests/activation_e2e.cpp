// Activation of simulated readers of each family at their rates, the port
// search over the comN aliases, the switch to ASCII, "invalid" and
// deactivation.
#include <gtest/gtest.h>

#include "sim_process.h"
#include "support/quillon_environment.h"
#include "support/scripts.h"

namespace quillontest {
namespace {

// One simulated reader with its starting settings and what should be seen after activation. The
// name becomes part of the test's name, so it has to be unique and made of letters and digits.
struct ActivationCase {
  const char* name;
  const char* readerSpec;
  const char* settingsAfter;  // the reader's settings once the control runs it
  const char* ledRedWire;     // what "invalid" sends ("" for families without LEDs)
};

class ActivationTest : public ::testing::TestWithParam<ActivationCase> {
 protected:
  // A failed assertion here keeps the test body from running, so later failures are not caused by
  // an unregistered library.
  void SetUp() override { ASSERT_EQ(environment.RegisterLibrary().exitStatus, 0); }
  QuillonEnvironment environment;
};

// Starts a reader at the case's rate and protocol behind com5, activates it from a script and then
// asks the simulator what it saw. The script's output covers events and status, while the
// simulator's settings and history show what was really sent over the line.
TEST_P(ActivationTest, FindsTheReaderSwitchesItToAsciiAndKnowsItsFamily) {
  const ActivationCase& c = GetParam();
  simtest::SimProcess sim({"--reader", c.readerSpec, "--no-card"});
  environment.MapPorts({{5, sim.link()}});
  const simtest::ProgramRun run = environment.RunScript(kScriptPrelude + R"JS(
q.CommPort = 5;
q.setReaderActive(true);
WScript.Echo("port " + q.CommPort + " active " + q.isActive() + " status " + q.getStatus());
q.execCommand("invalid", "");
WScript.Echo("status " + q.getStatus());
)JS");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // Both events come before the first echoed line, so activation is complete when setReaderActive
  // returns. Status 5 appears again after "invalid", which shows that the command leaves the state
  // alone.
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"event CrdState 1", "event CrdState 5",
                                                       "port 5 active true status 5", "status 5"}));
  // For a reader that starts in binary, the protocol must now be ASCII while rate and station stay
  // the same: the 57600 case keeps station 2A.
  EXPECT_EQ(sim.control("reader settings"), c.settingsAfter);
  const std::string history = sim.control("reader history");
  const std::string led = c.ledRedWire;
  if (led.empty()) {
    // Without an LED, "invalid" must send no "dr" at all, so the whole history is searched. With
    // an LED, it must be the last command sent.
    EXPECT_EQ(history.find(" dr"), std::string::npos) << history;
  } else {
    EXPECT_TRUE(history.ends_with(" " + led)) << "[" << history << "]";
  }
}

// Cardis 0.14 appears in both protocols, because ReaderIdentify detects its missing version answer
// in a different way in each. The Gemel case starts with the status byte on and expects it to stay
// on after the switch to ASCII.
INSTANTIATE_TEST_SUITE_P(
    Families, ActivationTest,
    ::testing::Values(
        ActivationCase{"Normis9600Ascii", "family=normis-0.9,auto-start=off",
                       "baud=9600 protocol=ascii station=01 status-byte=off", "dr"},
        ActivationCase{"Cardis015At57600Binary", "family=cardis-0.15,baud=57600,protocol=binary,station=2A,auto-start=off",
                       "baud=57600 protocol=ascii station=2A status-byte=off", ""},
        ActivationCase{"Cardis014At19200Binary", "family=cardis-0.14,baud=19200,protocol=binary,auto-start=off",
                       "baud=19200 protocol=ascii station=01 status-byte=off", ""},
        ActivationCase{"Cardis014Ascii", "family=cardis-0.14,auto-start=off",
                       "baud=9600 protocol=ascii station=01 status-byte=off", ""},
        ActivationCase{"Gemel115200BinaryWithStatusByte",
                       "family=gemel-2.3,baud=115200,protocol=binary,status-byte=on,auto-start=off",
                       "baud=115200 protocol=ascii station=01 status-byte=on", "dr"},
        ActivationCase{"Kelvo9600Ascii", "family=kelvo-1,auto-start=off",
                       "baud=9600 protocol=ascii station=01 status-byte=off", "dr"},
        ActivationCase{"Plurion0Ascii", "family=plurion-0", "baud=9600 protocol=ascii station=01 status-byte=off",
                       "dr"}),
    [](const ::testing::TestParamInfo<ActivationCase>& info) { return std::string(info.param.name); });

class PortSearchTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(environment.RegisterLibrary().exitStatus, 0); }
  QuillonEnvironment environment;
};

// The script sets no CommPort, so the search picks the starting port itself. The reader behind
// com5 must be found after two ports that fail in different ways, and CommPort must then read 5.
TEST_F(PortSearchTest, StartsAtCom3AndSkipsPortsWithoutAReader) {
  simtest::SimProcess silent({"--reader", "family=normis-0.9,auto-start=off", "--no-card"});
  // The muted simulator has a working line but gives no answer, so the search has to give up on it
  // by time-out.
  silent.control("fault mute on");
  simtest::SimProcess reader({"--reader", "family=normis-0.9,auto-start=off", "--no-card"});
  // com3: a line without an answering reader; com4: not a terminal.
  environment.MapPorts({{3, silent.link()}, {4, "/dev/null"}, {5, reader.link()}});
  const simtest::ProgramRun run = environment.RunScript(kScriptPrelude + R"JS(
q.setReaderActive(1);
WScript.Echo("port " + q.CommPort + " status " + q.getStatus());
q.setReaderActive(0);
WScript.Echo("active " + q.isActive() + " status " + q.getStatus());
)JS");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // Switching the reader off reports state 2, which getStatus returns as well.
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"event CrdState 1", "event CrdState 5", "port 5 status 5",
                                                       "event CrdState 2", "active false status 2"}));
}

TEST_F(PortSearchTest, NoReaderOnAnyPortIsError6AndStartsNoTimer) {
  environment.MapPorts({{23, "/dev/null"}});
  const simtest::ProgramRun run = environment.RunScript(kScriptPrelude + R"JS(
q.CommPort = 23;
q.setReaderActive(1);
WScript.Sleep(2500);
WScript.Echo("status " + q.getStatus() + " active " + q.isActive());
)JS");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // The event carries the error code 6, while getStatus returns 8, the status the other error
  // tests here expect too.
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"event CrdError 6", "status 8 active false"}));
}

}  // namespace
}  // namespace quillontest
