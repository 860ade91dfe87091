// The card cycle end to end: a card reported by the reader, read,
// delivered, written back, taken away, the reset and waiting again; the
// error codes with the inputs that cause them.
#include <gtest/gtest.h>

#include <sstream>

#include "sim_process.h"
#include "support/quillon_environment.h"
#include "support/scripts.h"

namespace quillontest {
namespace {

// Shared by most tests here: with report-uid=on the reader announces a card itself, so the script
// does not have to ask for a read.
constexpr const char* kNormisReporting = "family=normis-0.9,auto-start=off,report-uid=on";
// Sixteen hex digits, so an 8-byte UID. Tests that swap the card use a different UID of the same
// length.
constexpr const char* kUid = "E004015012345678";

// Blocks 7 to 12 of a tag with 4-byte blocks, and the 48 characters the
// control delivers from them.
void FillBlocks(simtest::SimProcess& sim) {
  const char* blocks[] = {"A0A1A2A3", "B0B1B2B3", "C0C1C2C3", "D0D1D2D3", "E0E1E2E3", "F0F1F2F3"};
  for (int i = 0; i < 6; ++i) {
    // The simulator is given 16 bytes per block: the four data bytes come first and zeros fill the
    // rest.
    sim.control("card write-block " + std::to_string(7 + i) + " " + blocks[i] + "000000000000000000000000");
  }
}
// Six blocks of four bytes make 24 bytes, or 48 hex digits.
constexpr const char* kDeliveredData = "A0A1A2A3B0B1B2B3C0C1C2C3D0D1D2D3E0E1E2E3F0F1F2F3";

class CardCycleTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(environment.RegisterLibrary().exitStatus, 0); }

  // A Normis reader behind com5 that reports cards, with a 4-byte-block tag.
  std::unique_ptr<simtest::SimProcess> StartReader(const char* card = "memtag4") {
    auto sim = std::make_unique<simtest::SimProcess>(
        std::vector<std::string>{"--reader", kNormisReporting, "--no-card"});
    // The card is in the field before the port is mapped, so the control meets it as soon as it
    // starts waiting.
    sim->control(std::string("card present ") + card + " uid=" + kUid);
    environment.MapPorts({{5, sim->link()}});
    // The caller must keep the simulator alive while the script runs, since com5 points at its
    // link.
    return sim;
  }

  QuillonEnvironment environment;
};

// Follows one card through the whole cycle. The script runs beside the test and stops at ReadLine,
// which lets the test check the tag and take the card away before the script waits for state 5.
TEST_F(CardCycleTest, ReadDeliverWriteBackRemovalResetAndWaitingAgain) {
  auto sim = StartReader();
  // The blocks must be filled before the script starts, because the read begins without a further
  // command.
  FillBlocks(*sim);
  sim->control("reader history");
  auto host = environment.StartScript(kScriptPrelude + R"JS(
q.CommPort = 5;
q.setReaderActive(1);
waitFor(function () { return delivered == 1; });
q.execCommand("write", "0x1122334455667788");
WScript.Echo("written");
WScript.StdIn.ReadLine();
waitFor(function () { return lastState == "5"; });
WScript.Echo("status " + q.getStatus());
)JS");
  const std::vector<std::string> first = host->LinesThrough("written");
  // State 4 comes before the data is delivered and state 3 before the write is confirmed. The
  // second CrdReady repeats the script's argument, with its "0x".
  EXPECT_EQ(first, (std::vector<std::string>{"event CrdState 1", "event CrdState 5", "event CrdState 4",
                                             std::string("event CrdReady ") + kDeliveredData, "event CrdState 3",
                                             "event CrdReady 0x1122334455667788", "written"}));
  // The 16 digits after "0x" fill two 4-byte blocks from block 7 on. Only the first 8 digits are
  // compared, because the tag uses four bytes of each block.
  EXPECT_EQ(sim->control("card read-block 7").substr(0, 8), "11223344");
  EXPECT_EQ(sim->control("card read-block 8").substr(0, 8), "55667788");
  sim->control("card remove");
  // Releases the script after the removal, so its wait for state 5 cannot begin while the card is
  // still there.
  host->WriteLine("removed");
  EXPECT_EQ(host->Wait(), 0) << host->Errors();
  EXPECT_EQ(host->RestOfOutput(), (std::vector<std::string>{"event CrdState 5", "status 5"}));
  const std::string history = sim->control("reader history");
  // The read sends "dr", selects the card, reads blocks 07 to 0C and ends with "dg". The write
  // selects the card again before its two blocks.
  EXPECT_NE(history.find(". dr s r07 r08 r09 r0A r0B r0C dg"), std::string::npos) << history;
  EXPECT_NE(history.find("s w0711223344 w0855667788 dg"), std::string::npos) << history;
  // Once the card is gone, a select is followed by the reset, which must be the last command.
  EXPECT_TRUE(history.ends_with(" s x")) << history;
}

// Two 16-byte blocks hold 32 bytes, but 24 are delivered: block 7 in full and the first 8 bytes of
// block 8, ending at 17h. The history must show r07 and r08 directly followed by "dg", with no
// further reads.
TEST_F(CardCycleTest, SixteenByteBlocksAreReadTwoAtATime) {
  auto sim = StartReader("memtag16");
  sim->control("card write-block 7 000102030405060708090A0B0C0D0E0F");
  sim->control("card write-block 8 101112131415161718191A1B1C1D1E1F");
  const simtest::ProgramRun run = environment.RunScript(kScriptPrelude + R"JS(
q.CommPort = 5;
q.setReaderActive(1);
waitFor(function () { return delivered == 1; });
WScript.Echo("status " + q.getStatus());
)JS");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  // Without this check, the index size minus 2 would wrap around on shorter output.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "event CrdReady 000102030405060708090A0B0C0D0E0F1011121314151617");
  EXPECT_EQ(lines.back(), "status 6");
  const std::string history = sim->control("reader history");
  EXPECT_NE(history.find("s r07 r08 dg"), std::string::npos) << history;
}

// After the delivery the script sleeps 3.5 seconds with the card still present, long enough for a
// repeated read to show itself.
TEST_F(CardCycleTest, ACardLeftInTheFieldGivesNoFurtherEvents) {
  auto sim = StartReader();
  const simtest::ProgramRun run = environment.RunScript(kScriptPrelude + R"JS(
q.CommPort = 5;
q.setReaderActive(1);
waitFor(function () { return delivered == 1; });
WScript.Sleep(3500);
WScript.Echo("status " + q.getStatus());
)JS");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  // Three state events, one delivery and the echoed status make five lines, so one more event
  // would fail the test.
  EXPECT_EQ(lines.size(), 5u) << run.out;
  EXPECT_EQ(lines.back(), "status 6");
}

TEST_F(CardCycleTest, InvalidTurnsTheLedRedAndChangesNothingElse) {
  auto sim = StartReader();
  const simtest::ProgramRun run = environment.RunScript(kScriptPrelude + R"JS(
q.CommPort = 5;
q.setReaderActive(1);
waitFor(function () { return delivered == 1; });
q.execCommand("invalid", "");
WScript.Echo("status " + q.getStatus());
)JS");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(Lines(run.out).back(), "status 6");
  // "dg" ends the read and "dr" comes from "invalid". Finding them side by side at the end shows
  // that nothing was sent in between or afterwards.
  EXPECT_TRUE(sim->control("reader history").ends_with("dg dr")) << sim->control("reader history");
}

// A write belongs to the card that was read before it. The test swaps in a tag with another UID
// while the script is stopped at ReadLine, then lets the write start.
TEST_F(CardCycleTest, ADifferentCardPresentedForWritingIsError9) {
  auto sim = StartReader();
  auto host = environment.StartScript(kScriptPrelude + R"JS(
q.CommPort = 5;
q.setReaderActive(1);
waitFor(function () { return delivered == 1; });
WScript.Echo("read");
WScript.StdIn.ReadLine();
q.execCommand("write", "11223344");
WScript.Echo("status " + q.getStatus());
)JS");
  ASSERT_EQ(host->LinesThrough("read").back(), "read");
  sim->control("card present memtag4 uid=E0040150AAAAAAAA");
  host->WriteLine("swapped");
  EXPECT_EQ(host->Wait(), 0) << host->Errors();
  // State 3 shows that the write had begun before the other card was noticed.
  EXPECT_EQ(host->RestOfOutput(), (std::vector<std::string>{"event CrdState 3", "event CrdError 9", "status 8"}));
}

// The card leaves during the read, so state 4 is followed by an error and no data is delivered.
// The script waits for the error first, because state 5 had already been reported once before the
// read.
TEST_F(CardCycleTest, AfterAnErrorTheControlResetsTheReaderAndWaitsAgain) {
  auto sim = StartReader();
  sim->control("card leave-after 2");
  const simtest::ProgramRun run = environment.RunScript(kScriptPrelude + R"JS(
q.CommPort = 5;
q.setReaderActive(1);
waitFor(function () { return errors == 1; });
waitFor(function () { return lastState == "5"; });
WScript.Echo("status " + q.getStatus());
)JS");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"event CrdState 1", "event CrdState 5", "event CrdState 4",
                                                       "event CrdError 2", "event CrdState 5", "status 5"}));
}

// One input and the error it should give. A card named in the card field is read before the action
// runs. A card presented through setUp is not waited for, so the action can start before any read.
struct ErrorCase {
  const char* name;
  const char* readerSpec;
  const char* card;          // a card the control reads first, "" for none
  const char* setUp;         // control commands (separated by ";") before the script runs
  // A std::string because some cases build the script text by joining in long block data.
  std::string scriptAction;  // runs once the control waits (and has read the card when there is one)
  const char* expected;      // the event that ends it
};

class ErrorCodeTest : public ::testing::TestWithParam<ErrorCase> {
 protected:
  void SetUp() override { ASSERT_EQ(environment.RegisterLibrary().exitStatus, 0); }
  QuillonEnvironment environment;
};

// Prepares the simulator, runs the action in a script and looks at the last two lines: the event,
// then the status. Earlier lines vary from case to case and are not compared.
TEST_P(ErrorCodeTest, TheInputGivesItsErrorCode) {
  const ErrorCase& c = GetParam();
  simtest::SimProcess sim({"--reader", c.readerSpec, "--no-card"});
  if (*c.card) sim.control(std::string("card present ") + c.card + " uid=" + kUid);
  std::stringstream commands(c.setUp);
  // Splits at each semicolon, so "card present ...;card leave-after 3" runs two commands in order.
  // An empty setUp runs none.
  for (std::string command; std::getline(commands, command, ';');) sim.control(command);
  environment.MapPorts({{5, sim.link()}});
  // The card name is pasted into the script as a quoted literal, so it must not contain a double
  // quote. An empty name makes the condition false and skips the wait.
  const simtest::ProgramRun run = environment.RunScript(kScriptPrelude + R"JS(
q.CommPort = 5;
q.setReaderActive(1);
if (q.isActive() && q.getStatus() == 5 && ")JS" + std::string(c.card) + R"JS(" != "") waitFor(function () { return delivered == 1; });
)JS" + c.scriptAction + R"JS(
WScript.Echo("status " + q.getStatus());
)JS");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 2u) << run.out;
  EXPECT_EQ(lines[lines.size() - 2], c.expected) << run.out;
  EXPECT_EQ(lines.back(), "status 8");
}

// Block data of 58 blocks: the last one (40h) lies beyond the tag's 64 blocks.
const std::string kTooManyBlocks = std::string(58 * 8, 'A');
// More blocks than the numbers 07h-FFh can address.
const std::string kBeyondBlockFF = std::string(250 * 8, '1');

// The two oversized writes differ in their error. Writing 58 blocks from block 7 ends at 64, which
// is a valid number but not on the tag, and gives 1. Writing 250 blocks would end at 256, which
// does not fit in a byte, and gives 7. "ZZZZZZZZ" has the length of a whole block, so just its
// characters are wrong. Plurion 0 has no select command in its wire table, hence its 9.
INSTANTIATE_TEST_SUITE_P(
    Codes, ErrorCodeTest,
    ::testing::Values(
        ErrorCase{"NoCardAnswersN", kNormisReporting, "", "", "q.execCommand('read', '');", "event CrdError 2"},
        ErrorCase{"CardLeavesDuringTheReadGivesN", kNormisReporting, "",
                  "card present memtag4 uid=E004015012345678;card leave-after 3",
                  "waitFor(function () { return errors == 1; });", "event CrdError 2"},
        ErrorCase{"NoSelectOnPlurion0Is9", "family=plurion-0", "", "", "q.execCommand('read', '');",
                  "event CrdError 9"},
        ErrorCase{"ShortUidIs9", "family=cardis-0.15,auto-start=off", "", "card present mifare1k",
                  "q.execCommand('read', '');", "event CrdError 9"},
        ErrorCase{"NonHexWriteDataIs7", kNormisReporting, "memtag4", "", "q.execCommand('write', 'ZZZZZZZZ');",
                  "event CrdError 7"},
        ErrorCase{"WriteBeyondTheTagIsF", kNormisReporting, "memtag4", "",
                  "q.execCommand('write', '" + kTooManyBlocks + "');", "event CrdError 1"},
        ErrorCase{"WriteBeyondBlockFFIsRefused", kNormisReporting, "memtag4", "",
                  "q.execCommand('write', '" + kBeyondBlockFF + "');", "event CrdError 7"},
        ErrorCase{"WriteWithoutAReadCardIs9", kNormisReporting, "", "card present memtag4",
                  "q.execCommand('write', '11223344');", "event CrdError 9"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillontest

namespace quillontest {
namespace {

// Replaces the reader process while the script is stopped at ReadLine, then has the script ask for
// a read. The first attempt must end in an error, and the control must then find the new reader
// without being activated again.
TEST_F(CardCycleTest, AReaderUnpluggedMidCycleGivesAnErrorAndTheControlCarriesOnWhenItIsBack) {
  // Both simulators use this fixed path, so the port mapping stays valid when the second one takes
  // over.
  const std::string link = environment.ConfigHome() + "/reader";
  auto first = std::make_unique<simtest::SimProcess>(
      std::vector<std::string>{"--link", link, "--reader", kNormisReporting, "--no-card"});
  first->control(std::string("card present memtag4 uid=") + kUid);
  environment.MapPorts({{5, link}});
  auto host = environment.StartScript(kScriptPrelude + R"JS(
q.CommPort = 5;
q.setReaderActive(1);
waitFor(function () { return delivered == 1; });
WScript.Echo("read");
WScript.StdIn.ReadLine();
q.execCommand("read", "");
waitFor(function () { return delivered == 2; });
WScript.Echo("status " + q.getStatus());
)JS");
  ASSERT_EQ(host->LinesThrough("read").back(), "read");
  first->control("hangup");
  // Ends the first process before the second one claims the same link.
  first.reset();
  simtest::SimProcess second({"--link", link, "--reader", kNormisReporting, "--no-card"});
  // Another UID makes it a different card, and its blocks are not filled, which is why the
  // delivery below is 48 zeros.
  second.control("card present memtag4 uid=E0040150AAAAAAAA");
  host->WriteLine("unplugged");
  EXPECT_EQ(host->Wait(), 0) << host->Errors();
  // State 4 and error 9 belong to the attempt on the lost line. State 5 shows the control waiting
  // again, and the second state 4 leads to the delivery from the new reader.
  EXPECT_EQ(host->RestOfOutput(),
            (std::vector<std::string>{"event CrdState 4", "event CrdError 9", "event CrdState 5", "event CrdState 4",
                                      "event CrdReady 000000000000000000000000000000000000000000000000", "status 6"}));
}

}  // namespace
}  // namespace quillontest
