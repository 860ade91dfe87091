// Cost of one print into the terminal log when the log already holds 1,
// 10 000 and 100 000 lines. Each print is followed by the event processing
// that paints the pane, as in the running program, so the figure is what the
// user waits for. A log that is appended to, never rebuilt, keeps the three
// figures alike.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <cstdlib>

#include "terminal/terminal_log.h"

namespace {

// A typical reply: one block of 16 bytes, shown as hex with its text column,
// behind a remark.
constexpr uint8_t kBlock[16] = {0x04, 0xA1, 0xB2, 0xC3, 0x5A, 0x08, 0x04, 0x00,
                                0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69};

void PrintReply(TerminalLog& log) {
  log.SetPendingRemark("(Read block)");
  log.Print(kBlock, sizeof kBlock, true, kColourBlack, kNoStatusByte);
}

void BM_TerminalPrintAtLine(benchmark::State& state) {
  QPlainTextEdit pane;
  pane.resize(400, 500);
  pane.show();
  TerminalLog log(pane);
  for (int64_t line = 1; line < state.range(0); ++line) PrintReply(log);
  QCoreApplication::processEvents();
  for (auto _ : state) {
    PrintReply(log);
    QCoreApplication::processEvents();
  }
  state.counters["lines"] = static_cast<double>(pane.document()->blockCount());
}

// Few iterations per size, so that the line a print lands on stays close to
// the size named.
BENCHMARK(BM_TerminalPrintAtLine)->Arg(1)->Arg(10'000)->Arg(100'000)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
