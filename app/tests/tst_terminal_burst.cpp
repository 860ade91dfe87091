// The terminal against a reader that sends many replies back to back: every
// reply reaches the log on a line of its own, in order, and the window keeps
// running its event loop while the burst is shown.
#include <QObject>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include "gui_test_support.h"
#include "sim_process.h"
#include "terminal/dialog_terminal.h"

using guitest::LineText;
using guitest::LogLines;
using guitest::ProgramUnderTest;

class TerminalBurstTest : public QObject {
  Q_OBJECT

 private slots:
  void everyReplyArrivesInOrderWhileTheEventLoopRuns_data();
  void everyReplyArrivesInOrderWhileTheEventLoopRuns();
};

namespace {

// Several ticks' worth, whatever the order in which the event loop serves
// the test's queued call and the terminal's next tick.
constexpr int kBurstReplies = 3 * CDialogTerminal::kMaxRepliesPerTick;
// A bound for a loaded machine, not a speed requirement.
constexpr int kBurstWaitMs = 120'000;

// The burst numbers its replies from 1, four bytes each, most significant
// first.
QByteArray BurstNumber(int index) {
  QByteArray bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((index >> (8 * (3 - i))) & 0xFF);
  return bytes;
}

// The ASCII protocol shows the reply's text; the binary one its bytes in
// hexadecimal with the text column.
QString AsciiLine(int index) { return QString::fromLatin1(BurstNumber(index).toHex().toUpper()); }

QString BinaryLine(int index) {
  const QByteArray bytes = BurstNumber(index);
  QString hex;
  QString text;
  for (const char byte : bytes) {
    const auto value = static_cast<uint8_t>(byte);
    hex += QStringLiteral("%1 ").arg(value, 2, 16, QLatin1Char('0')).toUpper();
    text += value < 0x20 || value >= 0x80 ? QLatin1Char('.') : QLatin1Char(byte);
  }
  return hex + QLatin1Char('\'') + text + QLatin1Char('\'');
}

}  // namespace

void TerminalBurstTest::everyReplyArrivesInOrderWhileTheEventLoopRuns_data() {
  QTest::addColumn<QString>("reader");
  QTest::addColumn<bool>("binary");
  QTest::newRow("ASCII") << "family=polyvant-1.1,auto-start=off" << false;
  QTest::newRow("binary") << "family=gemel-2.3,protocol=binary,auto-start=off" << true;
}

void TerminalBurstTest::everyReplyArrivesInOrderWhileTheEventLoopRuns() {
  QFETCH(QString, reader);
  QFETCH(bool, binary);
  simtest::SimProcess sim({"--reader", reader.toStdString(), "--no-card"});
  ProgramUnderTest program({sim.port()});
  program.ToggleConnection();
  QVERIFY2(program.ReaderOpen(), qPrintable(program.boxes.errors.join("; ")));
  program.Terminal().ClearView();
  QTextDocument& log = *program.LogPane().document();

  // The first replies shown queue a call; it can run only once the tick
  // that showed them has returned to the event loop.
  int linesWhenTheLoopRan = -1;
  bool queued = false;
  const QMetaObject::Connection firstReplies = connect(&log, &QTextDocument::contentsChanged, this, [&] {
    if (queued || log.isEmpty()) return;
    queued = true;
    QTimer::singleShot(0, this, [&] { linesWhenTheLoopRan = log.blockCount(); });
  });

  sim.control("burst " + std::to_string(kBurstReplies));
  QTRY_VERIFY_WITH_TIMEOUT(log.blockCount() >= kBurstReplies && linesWhenTheLoopRan >= 0, kBurstWaitMs);
  disconnect(firstReplies);
  QVERIFY2(linesWhenTheLoopRan > 0 && linesWhenTheLoopRan < kBurstReplies,
           qPrintable(QStringLiteral("lines when the event loop ran: %1").arg(linesWhenTheLoopRan)));

  const auto lines = LogLines(program.LogPane());
  QCOMPARE(lines.size(), static_cast<size_t>(kBurstReplies));
  for (int index = 1; index <= kBurstReplies; ++index) {
    const QString expected = binary ? BinaryLine(index) : AsciiLine(index);
    QCOMPARE(LineText(lines[static_cast<size_t>(index - 1)]), expected);
  }
  QVERIFY(program.boxes.errors.isEmpty());
}

QTEST_MAIN(TerminalBurstTest)
#include "tst_terminal_burst.moc"
