// A PC/SC reader in the desktop program: the simulated PC/SC reader in a
// private pcscd, opened from the device list; labels, tabs by the RC632
// probe, the PC/SC state window, APDU lines in the terminal with each
// message, the RC632 page, and faults.
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "gui_test_support.h"
#include "pcsc/pcsc_status.h"
#include "pcsc/view_7x40_rc632.h"
#include "private_pcscd.h"
#include "shell/reader_config_app.h"
#include "shell/reader_config_view.h"
#include "terminal/dialog_terminal.h"
#include "tools/atr_parser.h"

using guitest::ProgramUnderTest;

// Runs the program against a simulated PC/SC reader behind a pcscd of its own. init starts a new
// service for each test, or skips the test where that is not possible; Open then starts the
// program, selects the reader by name and connects. Cards, unplugging and faults are controlled
// through m_pcscd while the program runs. The state window learns of them by polling, so tests
// wait for it, whereas terminal lines are checked as soon as SendLine returns. cleanup ends the
// program before the service.
class PcscTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void opensWithoutACardWithLabelsAndRegisterTab();
  void plainReaderGetsNoTabs();
  void stateWindowShowsEveryAtrAndParses();
  void parseShowsTheCardsAtrInTheAtrParser();
  void terminalApdusWithEachMessage();
  void macroLoopsOverApdus();
  void rc632RegistersRoundTrip();
  void rc632FieldAndAntenna();
  void faultsGiveMessagesNotHangs();
  void unpluggedReaderIsClosedWithAMessage();

 private:
  void Open(const QString& macros = {});
  // The message of a reader closed because it went away.
  QString WentAway() const;
  CPCSCStatus& State() const { return m_program->View().PcscState(); }
  QString Label(const char* name) const {
    return m_program->View().findChild<QLabel*>(QString::fromLatin1(name))->text();
  }
  QTreeWidget& Registers() const {
    return *m_program->View().Rc632Page().findChild<QTreeWidget*>(QStringLiteral("registerList"));
  }
  QComboBox& Combo(const char* name) const {
    return *m_program->View().Rc632Page().findChild<QComboBox*>(QString::fromLatin1(name));
  }
  void Click(const char* name) const {
    m_program->View().Rc632Page().findChild<QPushButton*>(QString::fromLatin1(name))->click();
  }
  QString Log() const { return m_program->Terminal().LogText(); }
  // Waits for a poll that shows `status`.
  void WaitForState(const QString& status) const {
    // A timeout returns from this helper only, so the test goes on after the failure has been
    // recorded.
    QTRY_COMPARE_WITH_TIMEOUT(State().StatusText(), status, 10000);
  }

  // Stands before m_program so that it is destroyed after it, and the program never outlives its
  // service.
  std::unique_ptr<pcsctest::PrivatePcscd> m_pcscd;
  std::unique_ptr<ProgramUnderTest> m_program;
};

void PcscTest::init() {
  // The skip returns from init before a service exists. cleanup can still run, since resetting an
  // empty pointer does nothing.
  if (const std::string why = pcsctest::PrivatePcscd::Unavailable(); !why.empty()) QSKIP(why.c_str());
  m_pcscd = std::make_unique<pcsctest::PrivatePcscd>();
}

void PcscTest::cleanup() {
  m_program.reset();
  m_pcscd.reset();
}

void PcscTest::Open(const QString& macros) {
  m_program = std::make_unique<ProgramUnderTest>(std::vector<std::string>{}, macros);
  m_program->SelectDevice(QString::fromStdString(m_pcscd->ReaderName()));
  m_program->ToggleConnection();
  QVERIFY(m_program->ReaderOpen());
}

void PcscTest::opensWithoutACardWithLabelsAndRegisterTab() {
  Open();
  QCOMPARE(m_program->TabTexts(), QStringList{QStringLiteral("Register")});
  QCOMPARE(Label("firmwareLabel"), QStringLiteral("Firmware: TWPC 2.14"));
  QCOMPARE(Label("deviceIdLabel"), QStringLiteral("Device ID: TWS-PCSC-0001"));
  QVERIFY(State().isVisible());
  WaitForState(QStringLiteral("No card found"));
  QCOMPARE(State().AtrText(), QString());
  // A reader without a card is a normal state and must not bring up an error box.
  QCOMPARE(m_program->boxes.errors, QStringList{});

  m_program->ToggleConnection();
  QVERIFY(!m_program->ReaderOpen());
  QVERIFY(!State().isVisible());
  // Closing the reader also resets the status text, so that the last state of a closed reader does
  // not stay behind.
  QCOMPARE(State().StatusText(), QStringLiteral("N/A"));
  QCOMPARE(m_program->TabTexts(), QStringList{});
}

void PcscTest::plainReaderGetsNoTabs() {
  // Both settings come before Open, because the tabs and the firmware label are checked right
  // after opening.
  m_pcscd->Control("rc632 off");
  m_pcscd->Control("firmware number 105");
  Open();
  QCOMPARE(m_program->TabTexts(), QStringList{});
  QCOMPARE(Label("firmwareLabel"), QStringLiteral("Firmware: 1.5"));
}

void PcscTest::stateWindowShowsEveryAtrAndParses() {
  Open();
  QString parsed;
  // Takes the place of the program's own parser. It holds a reference to the local parsed, so the
  // button may be clicked only while this function runs.
  State().SetAtrParser([&parsed](const QString& atr) { parsed = atr; });
  m_pcscd->Insert("inverse");
  WaitForState(QStringLiteral("Card present"));
  // The window shows a space after every byte, the last one too. The parser gets the same bytes
  // without spaces.
  QTRY_COMPARE(State().AtrText(), QStringLiteral("3F 65 25 00 2C 09 69 90 00 "));
  State().findChild<QPushButton*>(QStringLiteral("parseButton"))->click();
  QCOMPARE(parsed, QStringLiteral("3F6525002C09699000"));

  m_pcscd->Remove();
  WaitForState(QStringLiteral("No card found"));
  // The ATR has to be gone before the next card goes in, or the old text could stay beside the new
  // status.
  QTRY_COMPARE(State().AtrText(), QString());
  m_pcscd->Insert("t0");
  QTRY_COMPARE_WITH_TIMEOUT(State().AtrText(), QStringLiteral("3B 02 14 50 "), 10000);
}

void PcscTest::parseShowsTheCardsAtrInTheAtrParser() {
  m_pcscd->Insert("t0");
  Open();
  WaitForState(QStringLiteral("Card present"));
  QTRY_COMPARE(State().AtrText(), QStringLiteral("3B 02 14 50 "));
  State().findChild<QPushButton*>(QStringLiteral("parseButton"))->click();
  // Here the parser the program connects itself is in place, so the click has to open its window
  // and fill in the ATR.
  CATRParser& parser = m_program->App().AtrParser();
  QVERIFY(parser.isVisible());
  QCOMPARE(parser.findChild<QLineEdit*>(QStringLiteral("atrField"))->text(), QStringLiteral("3B021450"));
}

void PcscTest::terminalApdusWithEachMessage() {
  m_pcscd->Insert("files");
  Open();
  // For a PC/SC reader the label counts an APDU. The & marks the shortcut letter and is part of
  // the text.
  QCOMPARE(m_program->Terminal().findChild<QLabel*>(QStringLiteral("lengthLabel"))->text(), QStringLiteral("&APDU(0)"));
  // The note in parentheses and the spaces must not disturb the APDU: the card still answers 90
  // 00.
  m_program->SendLine(QStringLiteral("(select)00 A4 00 00 02 2F 00"));
  QVERIFY(Log().contains(QStringLiteral("90 00")));
  QCOMPARE(guitest::ColourOf(m_program->LogPane(), QStringLiteral("90 00")), guitest::kGrey);
  QCOMPARE(m_program->Terminal().Led(), LedState::Green);

  m_pcscd->Remove();
  // Sent right after the removal, without waiting for a poll, so the message has to come from the
  // failed command itself.
  m_program->SendLine(QStringLiteral("00B0000004"));
  QVERIFY(Log().contains(QStringLiteral("PC/SC Error: No card on reader!")));
  QCOMPARE(guitest::ColourOf(m_program->LogPane(), QStringLiteral("No card on reader")), guitest::kRed);

  m_pcscd->Insert("files");
  m_program->SendLine(QStringLiteral("FFCA000000"));
  // The data comes first and the status bytes 90 00 close the line.
  QVERIFY(Log().contains(QStringLiteral("04 A1 B2 C3 90 00")));

  m_pcscd->Remove();
  m_pcscd->Insert("empty");
  m_program->SendLine(QStringLiteral("00B00000"));
  // An answer without data is a warning, not an error like a missing card.
  QVERIFY(Log().contains(QStringLiteral("PC/SC Warning: No data returned!")));

  // Unplugging and then stopping the service come last, because this test has no way back from
  // either.
  m_pcscd->Control("unplug");
  m_program->SendLine(QStringLiteral("00B00000"));
  QVERIFY(Log().contains(QStringLiteral("PC/SC Error: Unable to send command!")));

  m_pcscd->Stop();
  m_program->SendLine(QStringLiteral("00B00000"));
  QVERIFY(Log().contains(QStringLiteral("PC/SC Error: Unknown command!")));
}

void PcscTest::macroLoopsOverApdus() {
  m_pcscd->Insert("files");
  // The section name is the macro's name, and an empty line ends the macro. The ::sleep line is an
  // instruction between the two APDUs.
  Open(QStringLiteral("[Card:Read]\r\n00A40000021001\r\n::sleep 1\r\n00B0000002\r\n\r\n"));
  m_program->SendLine(QStringLiteral("\"Card:Read\""));
  auto* send = m_program->Terminal().findChild<QPushButton*>(QStringLiteral("sendButton"));
  // The button reads "Send Data" again once the macro has ended, which makes it the signal that
  // the log is complete.
  QTRY_COMPARE_WITH_TIMEOUT(send->text(), QStringLiteral("Send Data"), 10000);
  // The answer to the second APDU: the two bytes it asks for, 30 31, then 90 00. Finding it shows
  // that the macro went on after the sleep.
  QVERIFY(Log().contains(QStringLiteral("30 31 90 00")));
}

void PcscTest::rc632RegistersRoundTrip() {
  Open();
  QCOMPARE(Combo("antennaCombo").count(), 2);
  QVERIFY(Registers().topLevelItemCount() > 0);
  QTreeWidgetItem* first = Registers().topLevelItem(0);
  QCOMPARE(first->text(0), QStringLiteral("11 TxControl"));
  QCOMPARE(first->text(1), QStringLiteral("5B"));
  first->setText(1, QStringLiteral("6b"));
  Click("writeButton");
  // Another tag type shows its own value, 4B. Going back to the first type has to show the 6B
  // written above, typed in lower case and shown in upper case.
  Combo("tagTypeCombo").setCurrentIndex(2);
  QCOMPARE(Registers().topLevelItem(0)->text(1), QStringLiteral("4B"));
  Combo("tagTypeCombo").setCurrentIndex(0);
  QCOMPARE(Registers().topLevelItem(0)->text(1), QStringLiteral("6B"));
  QCOMPARE(m_program->boxes.messages, QStringList{});
}

void PcscTest::rc632FieldAndAntenna() {
  Open();
  Click("antennaOnButton");
  // Asks the simulated reader itself, so the test shows that the command arrived and not just that
  // the button was pressed.
  QVERIFY(m_pcscd->Control("state").find("field=on") != std::string::npos);
  Combo("antennaCombo").setCurrentIndex(1);
  QVERIFY(m_pcscd->Control("state").ends_with("antenna=1"));
  Click("antennaOffButton");
  QVERIFY(m_pcscd->Control("state").find("field=off") != std::string::npos);
  QCOMPARE(m_program->boxes.messages, QStringList{});

  m_pcscd->Control("unplug");
  Click("readButton");
  QCOMPARE(m_program->boxes.messages.size(), 1);
  // Compares only the end of the message, since other text may stand in front of it.
  QVERIFY(m_program->boxes.messages.front().endsWith(QStringLiteral("Error reading RC632 register values.")));
}

void PcscTest::faultsGiveMessagesNotHangs() {
  // Set before Open, which reads the device ID. The oversized answer leaves the label empty, and
  // the reader still opens.
  m_pcscd->Control("device-id-fill 4000");
  m_pcscd->Insert("t1");
  Open();
  QCOMPARE(Label("deviceIdLabel"), QString());
  m_pcscd->Stop();
  // The next status poll learns that the service is gone: the program
  // closes the reader itself and says why.
  QTRY_VERIFY_WITH_TIMEOUT(!m_program->ReaderOpen(), 10000);
  QCOMPARE(m_program->boxes.errors, QStringList{WentAway()});
  // The reader is already closed, so this toggle tries to open it. With the service gone that
  // fails and adds a second error after the first.
  m_program->ToggleConnection();
  QVERIFY(!m_program->ReaderOpen());
  QCOMPARE(m_program->boxes.errors,
           (QStringList{WentAway(), QStringLiteral("Can not open communication device!")}));
}

void PcscTest::unpluggedReaderIsClosedWithAMessage() {
  m_pcscd->Insert("t1");
  Open();
  // Makes sure that polling works and has seen the card before the reader disappears.
  WaitForState(QStringLiteral("Card present"));
  m_pcscd->Control("unplug");
  QTRY_VERIFY_WITH_TIMEOUT(!m_program->ReaderOpen(), 15000);
  // Exactly one message: later polls must not report the same loss again.
  QCOMPARE(m_program->boxes.errors, QStringList{WentAway()});
  QVERIFY(!State().isVisible());
}

QString PcscTest::WentAway() const {
  // Uses the same reader name that Open selects in the device list, so the message has to name
  // that device.
  return QStringLiteral("The communication device %1 went away. The reader was closed.")
      .arg(QString::fromStdString(m_pcscd->ReaderName()));
}

QTEST_MAIN(PcscTest)
#include "tst_pcsc.moc"
