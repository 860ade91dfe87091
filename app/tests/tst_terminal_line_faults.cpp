// The desktop terminal on a disturbed line, running a looped line: a reply
// that is lost or stops in the middle gives the red time-out message for
// that exchange, garbage streaming in never holds an exchange past its
// time-out, and the next exchange on a clean line shows the reader's reply.
#include <QAbstractButton>
#include <QTest>

#include "gui_test_support.h"
#include "sim_process.h"
#include "terminal/dialog_terminal.h"

using guitest::ProgramUnderTest;

class TerminalLineFaultsTest : public QObject {
  Q_OBJECT

 private slots:
  void failedExchangeIsReportedAndTheNextOneRecovers_data();
  void failedExchangeIsReportedAndTheNextOneRecovers();
};

namespace {

const QString kNoAnswer = QStringLiteral("No answer received within timeout. Increase timeout.");
const QString kVersion = QStringLiteral("Polyvant 1.12");
// Bytes of a disturbed reply may still arrive after the fault ends; a few
// exchanges later the line is clean.
constexpr int kRecoveryAttempts = 5;
// An exchange ends within its reply time-out.
constexpr int kExchangeWaitMs = 5000;

int Occurrences(const QString& text, const QString& part) { return text.count(part); }

}  // namespace

void TerminalLineFaultsTest::failedExchangeIsReportedAndTheNextOneRecovers_data() {
  QTest::addColumn<QString>("fault");
  QTest::addColumn<bool>("reportsNoAnswer");
  QTest::newRow("reply lost") << "fault drop 15" << true;
  QTest::newRow("reader stops mid-reply") << "fault cut 5" << true;
  QTest::newRow("reply split by long pauses") << "fault rate split 30" << false;
  QTest::newRow("garbage streaming in") << "fault stream on" << false;
}

void TerminalLineFaultsTest::failedExchangeIsReportedAndTheNextOneRecovers() {
  QFETCH(QString, fault);
  QFETCH(bool, reportsNoAnswer);
  simtest::SimProcess sim({"--reader", "family=polyvant-1.1,auto-start=off"});
  ProgramUnderTest program({sim.port()});
  program.ToggleConnection();
  QVERIFY2(program.ReaderOpen(), qPrintable(program.boxes.errors.join("; ")));

  // A looping line runs one exchange per poll tick and waits for each reply.
  sim.control(fault.toStdString());
  auto* loop = program.Terminal().findChild<QAbstractButton*>(QStringLiteral("loop"));
  loop->click();
  program.SendLine(QStringLiteral("v"));
  if (reportsNoAnswer) {
    QTRY_VERIFY_WITH_TIMEOUT(program.Terminal().LogText().contains(kNoAnswer), kExchangeWaitMs);
    QCOMPARE(guitest::ColourOf(program.LogPane(), kNoAnswer), guitest::kRed);
  }

  sim.control("fault clear");
  const int before = Occurrences(program.Terminal().LogText(), kVersion);
  QTRY_VERIFY_WITH_TIMEOUT(Occurrences(program.Terminal().LogText(), kVersion) > before,
                           kExchangeWaitMs * kRecoveryAttempts);
  loop->click();
  QVERIFY(program.ReaderOpen());
  QVERIFY(program.boxes.errors.isEmpty());
}

QTEST_MAIN(TerminalLineFaultsTest)
#include "tst_terminal_line_faults.moc"
