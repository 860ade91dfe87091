// Processor time the desktop program uses while it sits idle with a reader
// open: the terminal's 10 ms poll runs, nothing arrives. Target: under 2 % of
// one core. The program is built in-process exactly as main() builds it and
// opens a simulated Polyvant 1.1 reader; then the event loop runs for a while
// and the process's own CPU time is compared with the wall-clock time.

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "shell/main_frame.h"
#include "shell/reader_config_app.h"
#include "printed_message_boxes.h"
#include "process_cpu.h"
#include "sim_process.h"

namespace {

constexpr auto kIdleTime = std::chrono::seconds(20);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  simtest::SimProcess sim({"--reader", "family=polyvant-1.1", "--card", "mifare1k"});
  setenv("TAGWRIGHT_PORTS", sim.port().c_str(), 1);
  QApplication application(argc, argv);
  PrintedMessageBoxes boxes("idle_cpu_bench");
  ReplaceMessageBoxes(&boxes);
  CReaderConfigApp program;
  program.InitInstance();
  program.MainFrame().Action(CMainFrame::Command::OpenClose)->trigger();
  if (!program.Connection().State().readerOpen) {
    std::fprintf(stderr, "idle_cpu_bench: the simulated reader did not open\n");
    return 1;
  }

  const double cpuBefore = ProcessCpuSeconds();
  const auto wallBefore = std::chrono::steady_clock::now();
  QTimer::singleShot(kIdleTime, &application, &QCoreApplication::quit);
  QApplication::exec();
  const double cpu = ProcessCpuSeconds() - cpuBefore;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();

  std::printf("idle with a reader open and the 10 ms poll running, %.0f s:\n", wall);
  std::printf("  CPU time %.3f s = %.2f %% of one core (target: under 2 %%)\n", cpu, 100.0 * cpu / wall);
  return 0;
}
