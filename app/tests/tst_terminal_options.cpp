// The terminal's daily-use options against a simulated reader: sent lines
// and time stamps in the log and in ::logview files, response times that
// never go below zero, explanations of the reader's one-letter answers, the
// new settings-file keys, and what the program remembers between runs.
#include <QCheckBox>
#include <QFile>
#include <QHelpEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QToolTip>

#include "connection/serial_tools.h"
#include "core/settings/settings_text.h"
#include "core/settings/settings_writer.h"
#include "gui_test_support.h"
#include "shell/main_frame.h"
#include "sim_process.h"
#include "terminal/dialog_terminal.h"

using guitest::ColourOf;
using guitest::LineText;
using guitest::LogLines;
using guitest::ProgramUnderTest;

// Runs the whole program against a simulated reader and checks the terminal's options by what
// appears in its log, its check boxes and its files. init() starts the simulator, then the program
// on the simulator's port, and opens the connection, so a test can send lines at once. Replies
// come in through the event loop, so tests poll the log until the expected text or number of lines
// is there and compare exact content afterwards. Options are set through check boxes found by
// object name, or through the serial tools for timing.
class TerminalOptionsTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void sentLinesAreOffUntilChosen();
  void sentLinesPrecedeTheirRepliesInTheirOwnColour();
  void timeStampsBeginEveryLineAlsoInLogViewFiles();
  void responseTimesAreNeverNegative();
  void oneLetterAnswersExplainThemselves();
  void settingsFileCarriesTheNewKeysAndOldFilesLoadUnchanged();
  void windowsAndOptionsAreRememberedAcrossRestarts();

 private:
  // Looks the box up on each call, so no pointer is kept across a Restart(). The result is used
  // unchecked by the tests, so the name must match the object name exactly.
  QCheckBox* Box(const char* name) const {
    return m_program->Terminal().findChild<QCheckBox*>(QString::fromLatin1(name));
  }
  bool LogHas(const QString& text) const { return m_program->Terminal().LogText().contains(text); }
  // An empty log splits into one empty string, so a size of 1 does not prove that a line has
  // arrived. The tests wait for 2 or more.
  QStringList LogTextLines() const { return m_program->Terminal().LogText().split(QLatin1Char('\n')); }

  // Declared before the program so that it is destroyed after it, the same order as in cleanup().
  std::unique_ptr<simtest::SimProcess> m_sim;
  std::unique_ptr<ProgramUnderTest> m_program;
};

namespace {

// The same UID as on the card that init() puts on the simulated reader.
const QString kUid = QStringLiteral("04A1B2C3");
constexpr int kReplyWaitMs = 5000;
const QColor kPurple(128, 0, 128);
// Matches a stamp such as "12:34:56.789 ": twelve characters and a space. This is why the tests
// use left(12) for the stamp and mid(13) for the text behind it.
const QRegularExpression kTimeStamp(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d "));

}  // namespace

// The simulator must be running first, because the program is given its port. A failed check here
// keeps the test function from running without a reader.
void TerminalOptionsTest::init() {
  m_sim = std::make_unique<simtest::SimProcess>(
      std::vector<std::string>{"--reader", "family=polyvant-1.1", "--card", "mifare1k:uid=04A1B2C3"});
  m_program = std::make_unique<ProgramUnderTest>(std::vector<std::string>{m_sim->port()});
  m_program->ToggleConnection();
  QVERIFY2(m_program->ReaderOpen(), qPrintable(m_program->boxes.errors.join("; ")));
}

// The program goes first, while the simulator still serves the port it has open.
void TerminalOptionsTest::cleanup() {
  m_program.reset();
  m_sim.reset();
}

void TerminalOptionsTest::sentLinesAreOffUntilChosen() {
  QVERIFY(!Box("showSentLines")->isChecked());
  QVERIFY(!Box("timeStamps")->isChecked());
  m_program->SendLine(QStringLiteral("select"));
  QTRY_VERIFY_WITH_TIMEOUT(LogHas(kUid), kReplyWaitMs);
  // Compares the whole log, so a sent line or a time stamp shown by default would fail here.
  QCOMPARE(m_program->Terminal().LogText(), kUid);
}

// With sent lines shown, the remark moves in front of the sent line, and the reply stands without
// it.
void TerminalOptionsTest::sentLinesPrecedeTheirRepliesInTheirOwnColour() {
  Box("showSentLines")->setChecked(true);
  m_program->SendLine(QStringLiteral("(Read UID)select"));
  QTRY_VERIFY_WITH_TIMEOUT(LogHas(kUid), kReplyWaitMs);
  m_program->SendLine(QStringLiteral("read block:0 4"));
  // Two sent lines and two replies make four.
  QTRY_COMPARE_WITH_TIMEOUT(LogTextLines().size(), 4, kReplyWaitMs);
  const QStringList lines = LogTextLines();
  QCOMPARE(lines.value(0), QStringLiteral("(Read UID)> select"));
  QCOMPARE(lines.value(1), kUid);
  // The line was typed as "block:0 4" and is shown as "block:04", while the space after "read"
  // stays.
  QCOMPARE(lines.value(2), QStringLiteral("> read block:04"));
  QCOMPARE(ColourOf(m_program->LogPane(), QStringLiteral("> select")), kPurple);
  QCOMPARE(ColourOf(m_program->LogPane(), kUid), guitest::kBlack);

  // Timed exchanges (Log Timing) show the sent line as well, before the reply
  // and its time.
  m_program->SerialTools().SetLogTiming(true);
  m_program->Terminal().ClearView();
  m_program->SendLine(QStringLiteral("select"));
  // Sent line, reply and response time, in that order.
  QTRY_COMPARE_WITH_TIMEOUT(LogTextLines().size(), 3, kReplyWaitMs);
  QCOMPARE(LogTextLines().value(0), QStringLiteral("> select"));
  QCOMPARE(LogTextLines().value(1), kUid);
}

void TerminalOptionsTest::timeStampsBeginEveryLineAlsoInLogViewFiles() {
  Box("showSentLines")->setChecked(true);
  Box("timeStamps")->setChecked(true);
  m_program->SendLine(QStringLiteral("select"));
  QTRY_COMPARE_WITH_TIMEOUT(LogTextLines().size(), 2, kReplyWaitMs);
  for (const QString& line : LogTextLines()) QVERIFY2(kTimeStamp.match(line).hasMatch(), qPrintable(line));
  QCOMPARE(LogTextLines().value(0).mid(13), QStringLiteral("> select"));
  QCOMPARE(LogTextLines().value(1).mid(13), kUid);
  // The stamp is a grey run of its own; its trailing space is left out of the search text.
  QCOMPARE(ColourOf(m_program->LogPane(), LogTextLines().value(0).left(12)), guitest::kGrey);

  const QString path = m_program->WorkingDirectory() + QStringLiteral("/log.txt");
  m_program->SendLine(QStringLiteral("::logview ") + path);
  QFile file(path);
  // The file is opened without waiting, so ::logview must have written the lines already in the
  // log by the time SendLine() returns.
  QVERIFY(file.open(QIODevice::ReadOnly));
  // The file ends its lines with CR LF, whereas the log text uses a bare line feed. Splitting at
  // CR LF makes the two comparable, stamps included.
  const QStringList written = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
  QCOMPARE(written.value(0), LogTextLines().value(0));
  QCOMPARE(written.value(1), LogTextLines().value(1));

  Box("timeStamps")->setChecked(false);
  m_program->Terminal().ClearView();
  m_program->SendLine(QStringLiteral("select"));
  QTRY_COMPARE_WITH_TIMEOUT(LogTextLines().size(), 2, kReplyWaitMs);
  QCOMPARE(LogTextLines().value(0), QStringLiteral("> select"));
}

// On a pseudo-terminal the line time the library takes off is longer than
// the time measured; the terminal shows 0.00 ms at the least.
void TerminalOptionsTest::responseTimesAreNeverNegative() {
  m_program->SerialTools().SetLogTiming(true);
  // The five lines are sent without waiting for replies, so the terminal has to work them off one
  // after another.
  for (int i = 0; i < 5; ++i) m_program->SendLine(QStringLiteral("select"));
  // Accepts "(0.00 ms)" but not "(-0.42 ms)", because no minus sign fits before the digits. A
  // negative time would leave the count below five; the search for "(-" also covers any further
  // line.
  const QRegularExpression time(QStringLiteral("^\\((\\d+)\\.\\d\\d ms\\)$"));
  QTRY_COMPARE_WITH_TIMEOUT(LogTextLines().filter(time).size(), 5, kReplyWaitMs);
  QVERIFY2(!LogHas(QStringLiteral("(-")), qPrintable(m_program->Terminal().LogText()));
}

void TerminalOptionsTest::oneLetterAnswersExplainThemselves() {
  m_sim->control("card remove");
  m_program->SendLine(QStringLiteral("select"));
  m_program->SendLine(QStringLiteral("v"));
  QTRY_VERIFY_WITH_TIMEOUT(LogHas(QStringLiteral("Polyvant")), kReplyWaitMs);
  QCOMPARE(LogTextLines().value(0), QStringLiteral("N"));

  QPlainTextEdit& pane = m_program->LogPane();
  m_program->Terminal().show();
  // Sends the event a resting mouse would cause. It goes to the viewport, whose coordinates
  // cursorRect() uses, and the point lies 2 pixels right of the line's start so that it falls on
  // the first character and not on its edge.
  const auto showTipAtLine = [&pane](int line) {
    QTextCursor cursor(pane.document()->findBlockByNumber(line));
    const QPoint point = pane.cursorRect(cursor).center() + QPoint(2, 0);
    QHelpEvent event(QEvent::ToolTip, point, pane.viewport()->mapToGlobal(point));
    QCoreApplication::sendEvent(pane.viewport(), &event);
  };
  showTipAtLine(0);
  QVERIFY(QToolTip::isVisible());
  QVERIFY2(QToolTip::text().contains(QStringLiteral("no card")), qPrintable(QToolTip::text()));
  // The version text is no answer letter: the explanation goes away.
  showTipAtLine(1);
  // Qt may take a tip down after a short delay, so this check polls where the one for showing does
  // not.
  QTRY_VERIFY(!QToolTip::isVisible());
}

void TerminalOptionsTest::settingsFileCarriesTheNewKeysAndOldFilesLoadUnchanged() {
  Box("showSentLines")->setChecked(true);
  settings::SettingsWriter writer;
  m_program->Terminal().WriteSettings(writer);
  const std::string& text = writer.text();
  const size_t highSpeed = text.find("HighSpeedSelect = ");
  QVERIFY2(highSpeed != std::string::npos, text.c_str());
  // The search starts at HighSpeedSelect, so the new keys must come after it, next to each other
  // and in this order.
  QVERIFY2(text.find("\r\nShowSentLines = 1\r\nTimeStamps = 0\r\n", highSpeed) != std::string::npos, text.c_str());

  const std::string written = "[Terminal]\r\nHideRemarks = 0\r\nShowSentLines = 0\r\nTimeStamps = 1\r\n";
  // Both values are the opposite of what the boxes hold now, so a key that was ignored would show.
  m_program->Terminal().LoadSettings(*settings::SettingsSection::Find(written, "Terminal"));
  QVERIFY(!Box("showSentLines")->isChecked());
  QVERIFY(Box("timeStamps")->isChecked());

  // A file of an earlier version has neither key: both boxes stay as they are.
  const std::string older = "[Terminal]\r\nLogTiming = 0\r\nHideRemarks = 1\r\nAutomaticSend = 0\r\n";
  m_program->Terminal().LoadSettings(*settings::SettingsSection::Find(older, "Terminal"));
  // The hideRemarks box proves that the older section was really read. Time stamps still being on
  // shows that a missing key is not taken as 0.
  QVERIFY(Box("hideRemarks")->isChecked());
  QVERIFY(!Box("showSentLines")->isChecked());
  QVERIFY(Box("timeStamps")->isChecked());
}

void TerminalOptionsTest::windowsAndOptionsAreRememberedAcrossRestarts() {
  // init() left the connection open, so this closes it before the program is restarted.
  m_program->ToggleConnection();
  QVERIFY(!m_program->ReaderOpen());
  // Uneven amounts, different for the two windows, so that a default size or a mix-up of the
  // windows cannot pass.
  const QSize mainSize = m_program->Frame().size() + QSize(37, 23);
  const QSize terminalSize = m_program->Terminal().size() + QSize(41, 19);
  m_program->Frame().resize(mainSize);
  m_program->Terminal().resize(terminalSize);
  Box("showSentLines")->setChecked(true);
  Box("timeStamps")->setChecked(true);
  Box("automaticSend")->setChecked(true);

  m_program->Restart();
  QCOMPARE(m_program->Frame().size(), mainSize);
  QCOMPARE(m_program->Terminal().size(), terminalSize);
  QVERIFY(Box("showSentLines")->isChecked());
  QVERIFY(Box("timeStamps")->isChecked());
  QVERIFY(Box("automaticSend")->isChecked());
  // This box was never ticked, so a restart that turned on every option would be noticed.
  QVERIFY(!Box("hideRemarks")->isChecked());
  QVERIFY2(QFile::exists(m_program->ConfigHome() + QStringLiteral("/tagwright/tagwright.conf")),
           "kept in the test's own configuration folder, never the user's");

  // The options are remembered as they were at the end of the last run.
  Box("timeStamps")->setChecked(false);
  // A second restart with one box cleared shows that "off" is stored as well, and that it replaces
  // the "on" kept from the run before.
  m_program->Restart();
  QVERIFY(!Box("timeStamps")->isChecked());
  QVERIFY(Box("showSentLines")->isChecked());
}

QTEST_MAIN(TerminalOptionsTest)
#include "tst_terminal_options.moc"
