// tagwright-cli on a disturbed line: the simulator corrupts, drops, splits
// and cuts reply bytes, sends bursts of noise or streams garbage. Every
// command line ends within its time-out with a reply or the message
// "no reply", and the lines after a disturbed reply get whole replies again.
#include "program_run.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using simtest::ProgramRun;
using simtest::SimProcess;

constexpr int kExitOk = 0;
constexpr int kExitNoReply = 3;
constexpr char kAsciiReader[] = "family=polyvant-1.1,auto-start=off";
constexpr char kBinaryReader[] = "family=gemel-2.3,protocol=binary,auto-start=off";
constexpr char kAsciiVersion[] = "Polyvant 1.12";
// "Gemel 2.30" as the binary protocol's hex pairs.
constexpr char kBinaryVersion[] = "47 65 6D 65 6C 20 32 2E 33 30";

// The command line that marks the end of opening: the manual open never
// sends "pr", so once the reader has heard it the open traffic is over.
constexpr char kMarker[] = "pr";
// The program pauses after the marker so that the fault is in place before
// the first line under test; the test waits for the marker, not for time.
constexpr char kPauseForFault[] = "::sleep 2000";
constexpr auto kMarkerWait = std::chrono::seconds(30);

ProgramRun Cli(const SimProcess& sim, bool binary, const std::vector<std::string>& lines) {
  std::vector<std::string> arguments{"--port", sim.port(), "--baud", "9600", "--protocol", binary ? "binary" : "ascii",
                                     "exec"};
  arguments.insert(arguments.end(), lines.begin(), lines.end());
  return simtest::RunProgram(TAGWRIGHT_CLI_PATH, arguments, "", {});
}

// Opens the reader on a clean line, injects `fault` once the open is over
// and runs `lines` under it. The marker's own reply is taken off the output.
ProgramRun CliWithFaultAfterOpen(SimProcess& sim, bool binary, const char* fault,
                                 const std::vector<std::string>& lines) {
  std::vector<std::string> all{kMarker, kPauseForFault};
  all.insert(all.end(), lines.begin(), lines.end());
  std::future<ProgramRun> running = std::async(std::launch::async, [&] { return Cli(sim, binary, all); });
  std::string heard;
  const auto deadline = std::chrono::steady_clock::now() + kMarkerWait;
  while (heard.find(kMarker) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the reader never heard " + heard);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    heard += " " + sim.control("reader history");
  }
  sim.control(fault);
  ProgramRun run = running.get();
  const size_t firstLineEnd = run.out.find('\n');
  run.out.erase(0, firstLineEnd == std::string::npos ? run.out.size() : firstLineEnd + 1);
  return run;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

size_t NoReplyCount(const ProgramRun& run) {
  const auto lines = Lines(run.err);
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), "no reply"));
}

// A fault that hits the first reply only: that line reports "no reply", the
// next ones are answered in full. The rest of a binary frame whose start was
// lost or corrupted is skipped by the next exchange.
struct OneReplyFault {
  const char* name;
  bool binary;
  const char* fault;
};

class FirstReplyDisturbed : public ::testing::TestWithParam<OneReplyFault> {};

TEST_P(FirstReplyDisturbed, LineReportsNoReplyAndTheNextLinesRecover) {
  const OneReplyFault& c = GetParam();
  SimProcess sim({"--reader", c.binary ? kBinaryReader : kAsciiReader});
  const ProgramRun run = CliWithFaultAfterOpen(sim, c.binary, c.fault, {"version", "version", "version"});
  EXPECT_EQ(run.exitStatus, kExitNoReply) << run.err;
  EXPECT_EQ(Lines(run.err), std::vector<std::string>{"no reply"});
  const std::string version = c.binary ? kBinaryVersion : kAsciiVersion;
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{version, version})) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FirstReplyDisturbed,
    ::testing::Values(OneReplyFault{"AsciiReplyLost", false, "fault drop 15"},
                      OneReplyFault{"BinaryFrameCorrupted", true, "fault corrupt 3"},
                      OneReplyFault{"BinaryFrameBytesLost", true, "fault drop 4"},
                      OneReplyFault{"BinaryReaderStopsMidFrame", true, "fault cut 5"},
                      OneReplyFault{"AsciiReaderSilentOnce", false, "fault cut 0"}),
    [](const auto& info) { return std::string(info.param.name); });

// In the ASCII protocol the characters of a cut line stay in the channel
// and begin the next reply, as they do for a reply that arrives in pieces
// across background polls; the line after that is clean again.
TEST(ReaderStopsMidLine, AsciiPartLineJoinsTheNextReply) {
  SimProcess sim({"--reader", kAsciiReader});
  const ProgramRun run = CliWithFaultAfterOpen(sim, false, "fault cut 5", {"version", "version", "version"});
  EXPECT_EQ(run.exitStatus, kExitNoReply) << run.err;
  EXPECT_EQ(Lines(run.err), std::vector<std::string>{"no reply"});
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{std::string("Polyv") + kAsciiVersion, kAsciiVersion}));
}

// Faults at a rate, noise and a streaming line: every line ends with an
// outcome (the process never hangs or crashes), and once the fault is
// cleared the same reader answers correctly.
struct RateFault {
  const char* name;
  bool binary;
  const char* fault;
};

class DisturbedLine : public ::testing::TestWithParam<RateFault> {};

TEST_P(DisturbedLine, EveryLineEndsAndTheReaderAnswersOnceTheLineIsClean) {
  const RateFault& c = GetParam();
  constexpr size_t kLines = 12;
  SimProcess sim({"--reader", c.binary ? kBinaryReader : kAsciiReader});
  const ProgramRun disturbed =
      CliWithFaultAfterOpen(sim, c.binary, c.fault, std::vector<std::string>(kLines, "version"));
  EXPECT_TRUE(disturbed.exitStatus == kExitOk || disturbed.exitStatus == kExitNoReply) << disturbed.err;
  EXPECT_LE(NoReplyCount(disturbed), kLines);

  // Pieces of the disturbed replies may still be on their way, and may even
  // spoil the identification (then "version" means nothing to the reader
  // model): the raw command "v" of the last of a few lines gets the whole
  // reply.
  sim.control("fault clear");
  const ProgramRun clean = Cli(sim, c.binary, {"v", "v", "v"});
  ASSERT_FALSE(Lines(clean.out).empty()) << clean.err;
  EXPECT_EQ(Lines(clean.out).back(), c.binary ? kBinaryVersion : kAsciiVersion);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DisturbedLine,
    ::testing::Values(RateFault{"AsciiCorrupt1", false, "fault rate corrupt 1"},
                      RateFault{"AsciiCorrupt10", false, "fault rate corrupt 10"},
                      RateFault{"BinaryCorrupt10", true, "fault rate corrupt 10"},
                      RateFault{"AsciiDrop10", false, "fault rate drop 10"},
                      RateFault{"BinaryDrop1", true, "fault rate drop 1"},
                      RateFault{"BinaryDrop10", true, "fault rate drop 10"},
                      RateFault{"AsciiSplit10", false, "fault rate split 10"},
                      RateFault{"BinarySplit10", true, "fault rate split 10"},
                      RateFault{"AsciiStream", false, "fault stream on"},
                      RateFault{"BinaryStream", true, "fault stream on"},
                      RateFault{"BinaryNoise", true, "fault noise 300"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
