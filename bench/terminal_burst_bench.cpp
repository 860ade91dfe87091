// Lines per second the desktop terminal shows when a reader sends its replies
// back to back. Target: 10 000 lines/s, with the pane's paints coalesced.
//
// The program is built in-process as main() builds it, with its terminal
// window shown (offscreen), and opens a simulated reader; the simulator's
// control command "burst N" then sends N numbered replies back to back, each
// as soon as the line has room. The time runs from the control command to the
// first paint of the pane after the last reply is in the log. Each protocol
// runs three bursts and reports the shortest (the machine's load only ever
// adds time).

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/main_frame.h"
#include "shell/reader_config_app.h"
#include "shell/reader_config_view.h"
#include "printed_message_boxes.h"
#include "process_cpu.h"
#include "sim_process.h"
#include "terminal/dialog_terminal.h"

namespace {

constexpr int kBurstReplies = 20'000;
constexpr int kRuns = 3;
constexpr double kTargetLinesPerSecond = 10'000;
// Only a burst that stalls takes this long.
constexpr int kGiveUpMs = 300'000;

struct Burst {
  double seconds = 0;
  double cpuSeconds = 0;
  int paints = 0;
  bool complete = false;
  double LinesPerSecond() const { return kBurstReplies / seconds; }
};

// Counts the pane's paints and ends the wait at the first paint that shows
// the whole burst.
class PaintWatch final : public QObject {
 public:
  PaintWatch(QPlainTextEdit& pane, QEventLoop& loop) : m_pane(pane), m_loop(loop) {
    m_pane.viewport()->installEventFilter(this);
  }
  ~PaintWatch() override { m_pane.viewport()->removeEventFilter(this); }
  int Paints() const { return m_paints; }
  bool Complete() const { return m_complete; }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return QObject::eventFilter(watched, event);
    ++m_paints;
    // The paint runs after this filter; the burst counts as shown once the
    // event loop has delivered it.
    if (m_pane.document()->blockCount() >= kBurstReplies && !m_complete) {
      m_complete = true;
      QTimer::singleShot(0, &m_loop, &QEventLoop::quit);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QPlainTextEdit& m_pane;
  QEventLoop& m_loop;
  int m_paints = 0;
  bool m_complete = false;
};

Burst RunBurst(simtest::SimProcess& sim, CDialogTerminal& terminal, QPlainTextEdit& pane) {
  terminal.ClearView();
  QCoreApplication::processEvents();
  QEventLoop loop;
  PaintWatch watch(pane, loop);
  QTimer::singleShot(kGiveUpMs, &loop, &QEventLoop::quit);
  const double cpuBefore = ProcessCpuSeconds();
  QElapsedTimer elapsed;
  elapsed.start();
  sim.control("burst " + std::to_string(kBurstReplies));
  loop.exec();
  Burst burst;
  burst.seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
  burst.cpuSeconds = ProcessCpuSeconds() - cpuBefore;
  burst.paints = watch.Paints();
  burst.complete = watch.Complete() && pane.document()->blockCount() == kBurstReplies;
  return burst;
}

bool MeasureProtocol(const char* name, const std::string& readerSpec) {
  simtest::SimProcess sim({"--reader", readerSpec, "--no-card"});
  setenv("TAGWRIGHT_PORTS", sim.port().c_str(), 1);
  CReaderConfigApp program;
  program.InitInstance();
  program.MainFrame().Action(CMainFrame::Command::OpenClose)->trigger();
  if (!program.Connection().State().readerOpen) {
    std::fprintf(stderr, "terminal_burst_bench: the simulated reader did not open\n");
    return false;
  }
  CDialogTerminal& terminal = program.MainView()->Terminal();
  terminal.resize(600, 400);
  terminal.show();
  auto* pane = terminal.findChild<QPlainTextEdit*>(QStringLiteral("logPane"));

  std::vector<Burst> bursts;
  for (int run = 0; run < kRuns; ++run) {
    bursts.push_back(RunBurst(sim, terminal, *pane));
    if (!bursts.back().complete) {
      std::fprintf(stderr, "terminal_burst_bench: %s burst %d did not arrive whole (%d lines)\n", name, run + 1,
                   pane->document()->blockCount());
      return false;
    }
  }
  std::printf("%s, %d replies back to back:\n", name, kBurstReplies);
  for (const Burst& burst : bursts) {
    std::printf("  %7.1f ms  %7.0f lines/s  CPU %6.1f ms  %4d paints (%.0f lines per paint)\n", burst.seconds * 1e3,
                burst.LinesPerSecond(), burst.cpuSeconds * 1e3, burst.paints,
                static_cast<double>(kBurstReplies) / std::max(burst.paints, 1));
  }
  const Burst& best = *std::min_element(bursts.begin(), bursts.end(),
                                        [](const Burst& a, const Burst& b) { return a.seconds < b.seconds; });
  std::printf("  best: %.0f lines/s against the target of %.0f lines/s: %s\n", best.LinesPerSecond(),
              kTargetLinesPerSecond, best.LinesPerSecond() >= kTargetLinesPerSecond ? "met" : "MISSED");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  PrintedMessageBoxes boxes("terminal_burst_bench");
  ReplaceMessageBoxes(&boxes);
  const bool ascii = MeasureProtocol("ASCII (Polyvant 1.1)", "family=polyvant-1.1,auto-start=off");
  const bool binary = MeasureProtocol("binary (Gemel 2.3)", "family=gemel-2.3,protocol=binary,auto-start=off");
  return ascii && binary ? 0 : 1;
}
