// The terminal against a simulated reader: command lines, remarks, <CR>
// marks, binary replies, loop, macros, reopening, system commands and LED.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "gui_test_support.h"
#include "shell/reader_config_app.h"
#include "sim_process.h"
#include "terminal/dialog_terminal.h"

using guitest::ColourOf;
using guitest::LineText;
using guitest::LogLines;
using guitest::ProgramUnderTest;

// Lets a QVariant hold the LED state, so that the arguments recorded by a QSignalSpy can be read
// back with value<LedState>().
Q_DECLARE_METATYPE(LedState)

class TerminalTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void remarkGoesGreenAheadOfTheBlackReply();
  void hiddenRemarksAreDropped();
  void namedCommandsKeepTheirBlankAndCrMarksBecomeCarriageReturns();
  void ledLightsForAReplyAndGoesOff();
  void loopRepeatsUntilStopped();
  void macroRunsLineByLineWithSleep();
  void xAloneReopensButResetWithDataIsSent();
  void systemCommands();
  void logViewAppendsTheLogToAFile();
  void lengthLabelAndPickingACommand();
  void historyKeepsOneEntryPerLineAndSendsAutomatically();
  void binaryReplyWithStatusByteAndRedLed();
  void asciiReplyIsAsLongAsItsLength();

 private:
  // This and the two lookups below return null when no control of that type has the name. The
  // tests use the result directly, so object names in the terminal dialog are part of what they
  // rely on.
  QPushButton* Button(const char* name) const {
    return m_program->Terminal().findChild<QPushButton*>(QString::fromLatin1(name));
  }
  QCheckBox* Box(const char* name) const {
    return m_program->Terminal().findChild<QCheckBox*>(QString::fromLatin1(name));
  }
  QComboBox* Combo(const char* name) const {
    return m_program->Terminal().findChild<QComboBox*>(QString::fromLatin1(name));
  }
  // Every wire command the reader received since the last call.
  QStringList History() const {
    return QString::fromStdString(m_sim->control("reader history")).split(' ', Qt::SkipEmptyParts);
  }
  bool LogHas(const QString& text) const { return m_program->Terminal().LogText().contains(text); }
  void Open(const std::string& readerSpec, const QString& macroFile = {});

  // Declared before the program, so it is destroyed after it: the program never outlives the
  // simulator it talks to.
  std::unique_ptr<simtest::SimProcess> m_sim;
  std::unique_ptr<ProgramUnderTest> m_program;
};

namespace {

// Must match the uid of the card that Open() puts on the simulated reader.
const QString kUid = QStringLiteral("04A1B2C3");
constexpr int kReplyWaitMs = 5000;
// A macro is a heading in brackets and the lines up to the next blank one. The first mixes a
// remark, a pause and a plain command; the second has "x" between two commands, to show that the
// macro survives a reopened reader.
const QString kMacroFile = QStringLiteral(
    "[Test:Read]\r\n(Macro)select\r\n::sleep 50\r\nv\r\n\r\n"
    "[Test:Reopen]\r\nv\r\nx\r\nv\r\n\r\n");

}  // namespace

void TerminalTest::Open(const std::string& readerSpec, const QString& macroFile) {
  // The program is closed before its simulator is replaced, so it does not lose the port while it
  // is still connected.
  m_program.reset();
  m_sim = std::make_unique<simtest::SimProcess>(
      std::vector<std::string>{"--reader", readerSpec, "--card", "mifare1k:uid=04A1B2C3"});
  m_program = std::make_unique<ProgramUnderTest>(std::vector<std::string>{m_sim->port()}, macroFile);
  m_program->ToggleConnection();
  QVERIFY2(m_program->ReaderOpen(), qPrintable(m_program->boxes.errors.join("; ")));
  // Discards the commands sent during opening; the tests compare the history exactly.
  History();
}

void TerminalTest::init() { Open("family=polyvant-1.1", kMacroFile); }

// Same order as in Open(): first the program, then the simulator.
void TerminalTest::cleanup() {
  m_program.reset();
  m_sim.reset();
}

void TerminalTest::remarkGoesGreenAheadOfTheBlackReply() {
  m_program->SendLine(QStringLiteral("(Read UID)select"));
  QTRY_VERIFY_WITH_TIMEOUT(LogHas(kUid), kReplyWaitMs);
  QCOMPARE(ColourOf(m_program->LogPane(), QStringLiteral("(Read UID)")), guitest::kGreen);
  QCOMPARE(ColourOf(m_program->LogPane(), kUid), guitest::kBlack);
  // Remark and reply share one line of the log without anything in between.
  QVERIFY(LogHas(QStringLiteral("(Read UID)") + kUid));
  // The remark stays in the log; the reader gets just "s", the wire form of "select".
  QCOMPARE(History(), QStringList{QStringLiteral("s")});
}

void TerminalTest::hiddenRemarksAreDropped() {
  Box("hideRemarks")->setChecked(true);
  m_program->SendLine(QStringLiteral("(Read UID)select"));
  QTRY_VERIFY_WITH_TIMEOUT(LogHas(kUid), kReplyWaitMs);
  // The remark would stand ahead of the reply. Once the uid is there, its absence is final and not
  // a matter of waiting longer.
  QVERIFY(!LogHas(QStringLiteral("(Read UID)")));
}

void TerminalTest::namedCommandsKeepTheirBlankAndCrMarksBecomeCarriageReturns() {
  m_program->SendLine(QStringLiteral("read block:0 4"));
  m_program->SendLine(QStringLiteral("l:01<CR>"));
  m_program->SendLine(QStringLiteral("12 34 : 56"));
  QStringList history;
  // Each call to History() returns only new commands, so the results are added up over the
  // repeated evaluations of the condition.
  QTRY_VERIFY2_WITH_TIMEOUT((history += History()).size() >= 3, qPrintable(history.join(' ')), kReplyWaitMs);
  // The blank in "read block" is part of the name, which becomes "rb"; the one in the data goes,
  // so "0 4" is sent as "04".
  QCOMPARE(history.value(0), QStringLiteral("rb04"));
  QCOMPARE(history.value(1), QStringLiteral("l01<CR>"));
  // "12 34" names no command, so the blanks and the colon go and the digits are joined.
  QVERIFY2(history.value(2).startsWith(QStringLiteral("123456")), qPrintable(history.join(' ')));
}

void TerminalTest::ledLightsForAReplyAndGoesOff() {
  QCOMPARE(m_program->Terminal().Led(), LedState::Off);
  // Set up before sending, so neither change can be missed, however short the light is on.
  QSignalSpy led(&m_program->Terminal(), &CDialogTerminal::ledChanged);
  m_program->SendLine(QStringLiteral("v"));
  // Exactly two changes: on for the reply and off again. Watching the signal avoids having to
  // catch the green state by polling.
  QTRY_COMPARE_WITH_TIMEOUT(led.count(), 2, kReplyWaitMs);
  QCOMPARE(led.at(0).at(0).value<LedState>(), LedState::Green);
  QCOMPARE(led.at(1).at(0).value<LedState>(), LedState::Off);
  QVERIFY(LogHas(QStringLiteral("Polyvant 1.12")));
}

void TerminalTest::loopRepeatsUntilStopped() {
  Box("loop")->setChecked(true);
  m_program->SendLine(QStringLiteral("v"));
  // The send button turns into the stop button while something is running; its text is the tests'
  // sign for that.
  QCOMPARE(Button("sendButton")->text(), QStringLiteral("Stop"));
  QTRY_VERIFY_WITH_TIMEOUT(m_program->Terminal().LogText().count(QStringLiteral("Polyvant 1.12")) >= 3, kReplyWaitMs);
  Button("sendButton")->click();
  QCOMPARE(Button("sendButton")->text(), QStringLiteral("Send Data"));
  // Removes the commands of the loop itself. Whatever arrives during the following 100 ms was sent
  // after the stop.
  History();
  QTest::qWait(100);
  QCOMPARE(History(), QStringList());
}

void TerminalTest::macroRunsLineByLineWithSleep() {
  QVERIFY(Combo("commandCombo")->findText(QStringLiteral("\"Test:Read\"")) >= 0);
  // Macros stand in quotes ahead of the built-in commands, in the order of the macro file.
  QCOMPARE(Combo("commandCombo")->itemText(0), QStringLiteral("\"Test:Read\""));
  m_program->SendLine(QStringLiteral("\"Test:Read\""));
  QCOMPARE(Button("sendButton")->text(), QStringLiteral("Stop"));
  // The button going back to its normal text is the end of the macro, so the log and history are
  // complete from here on.
  QTRY_COMPARE_WITH_TIMEOUT(Button("sendButton")->text(), QStringLiteral("Send Data"), kReplyWaitMs);
  QVERIFY(LogHas(QStringLiteral("(Macro)") + kUid));
  QVERIFY(LogHas(QStringLiteral("Polyvant 1.12")));
  // The remark and "::sleep 50" are handled in the program; two of the three lines reach the
  // reader.
  QCOMPARE(History(), (QStringList{QStringLiteral("s"), QStringLiteral("v")}));
}

void TerminalTest::xAloneReopensButResetWithDataIsSent() {
  m_program->SendLine(QStringLiteral("x"));
  // Holds without waiting: the reader has been closed and opened again by the time SendLine
  // returns.
  QVERIFY(m_program->ReaderOpen());
  const QStringList reopened = History();
  QVERIFY2(reopened.contains(QStringLiteral("x")) && reopened.contains(QStringLiteral("v")),
           qPrintable(reopened.join(' ')));
  // The full set of tabs for this reader family is there again after reopening.
  QCOMPARE(m_program->TabTexts().size(), 11);

  // "reset" with data goes to the reader as the command it names; the
  // reader resets, nothing reopens.
  m_program->SendLine(QStringLiteral("reset:01"));
  QStringList sent;
  QTRY_VERIFY2_WITH_TIMEOUT(!(sent += History()).isEmpty(), "nothing sent", kReplyWaitMs);
  QCOMPARE(sent.value(0), QStringLiteral("x"));
  // Reopening asks for the version with "v", as seen above, so its absence shows that the
  // connection was kept.
  QVERIFY2(!sent.contains(QStringLiteral("v")), qPrintable(sent.join(' ')));

  // Inside a macro, "x" reopens and the macro goes on with its next line.
  QTRY_VERIFY_WITH_TIMEOUT(History().isEmpty(), kReplyWaitMs);
  m_program->SendLine(QStringLiteral("\"Test:Reopen\""));
  QTRY_COMPARE_WITH_TIMEOUT(Button("sendButton")->text(), QStringLiteral("Send Data"), kReplyWaitMs);
  QVERIFY(m_program->ReaderOpen());
  QStringList macro;
  // The size is tested first, so last() is never called on an empty list. More than two commands
  // with "v" at the end means that the line after "x" has run as well.
  QTRY_VERIFY2_WITH_TIMEOUT((macro += History()).size() > 2 && macro.last() == QStringLiteral("v"),
                            qPrintable(macro.join(' ')), kReplyWaitMs);
  QCOMPARE(macro.first(), QStringLiteral("v"));
  // "pr" stands in no line of the macro, so it can only come from opening the reader again in the
  // middle.
  QVERIFY2(macro.contains(QStringLiteral("pr")), qPrintable(macro.join(' ')));
}

void TerminalTest::systemCommands() {
  // The blanks around the text are stripped: two in front and one behind give just "Done" in the
  // message.
  m_program->SendLine(QStringLiteral("::msg  Done "));
  QCOMPARE(m_program->boxes.messages, QStringList{QStringLiteral("Macro generated Message: Done")});
  m_program->SendLine(QStringLiteral("::bogus"));
  QCOMPARE(ColourOf(m_program->LogPane(), QStringLiteral("Unknown system command!")), guitest::kRed);
  m_program->SendLine(QStringLiteral("::ClearView"));
  QCOMPARE(m_program->Terminal().LogText(), QString());
  // System commands do not enter the history.
  QCOMPARE(Combo("historyCombo")->count(), 0);
}

void TerminalTest::logViewAppendsTheLogToAFile() {
  m_program->SendLine(QStringLiteral("(First)v"));
  QTRY_VERIFY_WITH_TIMEOUT(LogHas(QStringLiteral("Polyvant 1.12")), kReplyWaitMs);
  const QString path = m_program->WorkingDirectory() + QStringLiteral("/log.txt");
  // The path follows the command directly here and behind a blank in the next call, which also has
  // a trailing blank. Both must name the same file.
  m_program->SendLine(QStringLiteral("::logview") + path);
  m_program->SendLine(QStringLiteral("::logview ") + path + QStringLiteral(" "));
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromLatin1(file.readAll());
  const QRegularExpression stamp(
      QStringLiteral("^\\*\\*\\* \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d LogView \\*\\*\\*$"));
  const QStringList lines = text.split(QStringLiteral("\r\n"));
  QCOMPARE(lines.value(0), QStringLiteral("(First)Polyvant 1.12"));
  QVERIFY2(stamp.match(lines.value(1)).hasMatch(), qPrintable(text));
  QCOMPARE(lines.value(2), QString());
  QCOMPARE(lines.value(3), QStringLiteral("(First)Polyvant 1.12"));  // appended, never truncated
  QVERIFY(stamp.match(lines.value(4)).hasMatch());
}

void TerminalTest::lengthLabelAndPickingACommand() {
  QComboBox* command = Combo("commandCombo");
  auto* label = m_program->Terminal().findChild<QLabel*>(QStringLiteral("lengthLabel"));
  command->setEditText(QStringLiteral("read block:0004"));
  // "read block" counts nine characters because the blank is left out; four digits of data are two
  // bytes. The three digits tried next give 1.5, so an incomplete byte is visible to the user.
  QCOMPARE(label->text(), QStringLiteral("&Cmd:Data(9:2)"));
  command->setEditText(QStringLiteral("read block:000"));
  QCOMPARE(label->text(), QStringLiteral("&Cmd:Data(9:1.5)"));

  const int index = command->findText(QStringLiteral("read block"));
  QVERIFY(index >= 0);
  command->setCurrentIndex(index);
  // Setting the index from code does not emit activated(), which a user's choice would, so the
  // signal is sent by hand.
  emit command->activated(index);
  // The colon is added ready for the data to be typed. The text may be set after the signal
  // handler returns, hence the wait.
  QTRY_COMPARE(command->currentText(), QStringLiteral("read block:"));
  QVERIFY(command->findText(QStringLiteral("select")) >= 0);
}

void TerminalTest::historyKeepsOneEntryPerLineAndSendsAutomatically() {
  QComboBox* history = Combo("historyCombo");
  m_program->SendLine(QStringLiteral("select"));
  m_program->SendLine(QStringLiteral("v"));
  m_program->SendLine(QStringLiteral("Select"));
  // "select" and "Select" count as the same line. The later spelling replaces the earlier one and
  // moves to the top, so three lines leave two entries.
  QCOMPARE(history->count(), 2);
  QCOMPARE(history->itemText(0), QStringLiteral("Select"));
  QCOMPARE(history->itemText(1), QStringLiteral("v"));
  QStringList sent;
  // The comparison is evaluated several times, so the new commands are added to sent each time.
  // The history list drops repeats, but the reader still gets all three.
  QTRY_COMPARE_WITH_TIMEOUT(sent += History(), (QStringList{"s", "v", "s"}), kReplyWaitMs);

  Box("automaticSend")->setChecked(true);
  history->setCurrentIndex(1);
  emit history->activated(1);
  QCOMPARE(Combo("commandCombo")->currentText(), QStringLiteral("v"));
  // Using an entry from the history counts as sending it, so it moves to the top.
  QCOMPARE(history->itemText(0), QStringLiteral("v"));
  sent.clear();
  QTRY_COMPARE_WITH_TIMEOUT(sent += History(), QStringList{"v"}, kReplyWaitMs);
}

void TerminalTest::binaryReplyWithStatusByteAndRedLed() {
  // Replaces the reader from init() by one with binary replies and a status byte; no macro file is
  // given.
  Open("family=gemel-2.3,protocol=binary,status-byte=on");
  m_program->SendLine(QStringLiteral("select"));
  QTRY_VERIFY_WITH_TIMEOUT(LogHas(QStringLiteral("04 A1 B2 C3 ")), kReplyWaitMs);
  const auto lines = LogLines(m_program->LogPane());
  const guitest::LogLine& reply = lines.back();
  // The status byte 00 comes first, then the four bytes of the uid, then their text in quotes with
  // a dot for each unprintable byte. The status byte has no dot.
  QCOMPARE(LineText(reply), QStringLiteral("00 04 A1 B2 C3 '....'"));
  QCOMPARE(reply.front().colour, guitest::kNavy);
  QCOMPARE(reply.back().colour, guitest::kNavy);
  // Waits until the light of this reply is out, so the first change recorded below belongs to the
  // next command.
  QTRY_COMPARE_WITH_TIMEOUT(m_program->Terminal().Led(), LedState::Off, kReplyWaitMs);

  // An unknown command gets "?" with the error bit in its status byte.
  QSignalSpy led(&m_program->Terminal(), &CDialogTerminal::ledChanged);
  m_program->SendLine(QStringLiteral("zz"));
  QTRY_VERIFY_WITH_TIMEOUT(!led.isEmpty(), kReplyWaitMs);
  QCOMPARE(led.at(0).at(0).value<LedState>(), LedState::Red);
  // 03 is the status byte. The reply itself is one printable character, shown as it is and again
  // in the quotes.
  QTRY_VERIFY_WITH_TIMEOUT(LogHas(QStringLiteral("03 ? '?'")), kReplyWaitMs);

  // Data go as bytes, one per pair of digits; "<cr>" is the byte 0Dh.
  History();
  m_program->SendLine(QStringLiteral("read block:0 4"));
  m_program->SendLine(QStringLiteral("xyz:41<cr>42"));
  QStringList sent;
  QTRY_VERIFY2_WITH_TIMEOUT((sent += History()).size() >= 2, qPrintable(sent.join(' ')), kReplyWaitMs);
  QCOMPARE(sent.value(0), QStringLiteral("rb04"));
  // The reader takes the leading "x" of the payload "xyz" 41 0D 42 as its
  // command and shows the rest in hexadecimal.
  QCOMPARE(sent.value(1), QStringLiteral("x797A410D42"));
}


// Pages hand over an ASCII reply as its bytes with their count and nothing
// after them; whatever follows in memory is not part of the reply.
void TerminalTest::asciiReplyIsAsLongAsItsLength() {
  // Longer than the reply on purpose: the three letters after the eighth character must not show
  // up in the log.
  const std::string buffer = "04A1B2C3XYZ";
  m_program->Terminal().TerminalPrintReply(reinterpret_cast<const uint8_t*>(buffer.data()), 8, 0);
  QCOMPARE(LineText(LogLines(m_program->LogPane()).back()), kUid);
  // The same buffer with a length of one has to give a new line with just its first character.
  m_program->Terminal().TerminalPrintReply(reinterpret_cast<const uint8_t*>(buffer.data()), 1, 0);
  QCOMPARE(LineText(LogLines(m_program->LogPane()).back()), QStringLiteral("0"));
}

// Provides main() with the application object the dialogs need; the meta-object code for the class
// above is included after it.
QTEST_MAIN(TerminalTest)
#include "tst_terminal.moc"
