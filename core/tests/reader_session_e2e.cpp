// Closing a reader session against the simulated reader: both closes say
// goodbye to the reader, but only a close during the run waits for the
// reader's restart; the close when the program ends waits for nothing, so
// that the program ends at once.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/session/reader_session.h"
#include "sim_process.h"

namespace {

using std::chrono::milliseconds;

struct CloseCase {
  const char* name;
  bool atExit;
  std::vector<milliseconds> waits;
  const char* lastCommands;  // what the reader receives while closing
};

class ReaderSessionCloseTest : public testing::TestWithParam<CloseCase> {};

TEST_P(ReaderSessionCloseTest, WaitsOnlyWhereTheReaderMustRestart) {
  const CloseCase& closeCase = GetParam();
  simtest::SimProcess sim({"--reader", "family=polyvant-1.1,auto-start=off", "--no-card"});
  std::vector<milliseconds> waits;
  session::ReaderSession session([&waits](milliseconds duration) { waits.push_back(duration); });
  session::OpenRequest request;
  request.device = sim.port();
  request.manualSettings = ReaderPortSettings{9600, kProtocolAscii};
  request.station = kBroadcastStation;
  ASSERT_EQ(session.Open(request), session::OpenError::kNone);
  sim.control("reader history");

  if (closeCase.atExit) {
    session.CloseAtExit();
  } else {
    session.Close();
  }
  EXPECT_FALSE(session.IsOpen());
  EXPECT_EQ(waits, closeCase.waits);
  EXPECT_EQ(sim.control("reader history"), closeCase.lastCommands);
}

std::string NameOf(const testing::TestParamInfo<CloseCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Closes, ReaderSessionCloseTest,
                         testing::Values(CloseCase{"DuringTheRun", false, {milliseconds(350)}, "x"},
                                         CloseCase{"AtExit", true, {}, ". x"}),
                         NameOf);

}  // namespace
