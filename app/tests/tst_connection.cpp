// Opening and closing simulated readers of every family: tabs, labels, the
// serial tools window, manual open, reopen, time-out and failures.
#include <readerlib/reader.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "connection/serial_tools.h"
#include "gui_test_support.h"
#include "shell/main_frame.h"
#include "shell/reader_config_app.h"
#include "shell/reader_config_view.h"
#include "sim_process.h"
#include "terminal/dialog_terminal.h"

using guitest::ProgramUnderTest;
using Command = CMainFrame::Command;

// Tests that need a reader create the simulator before the program. Locals are destroyed in
// reverse order, so the program shuts down while the simulated reader still runs. The slots ending
// in _data supply the rows for the slot of the same name.
class ConnectionTest : public QObject {
  Q_OBJECT

 private slots:
  void familiesGetTheirTabsAndLabels_data();
  void familiesGetTheirTabsAndLabels();
  void unknownFirmwareKeepsTheLogo();
  void portThatCannotBeOpened();
  void manualOpenThenResetReopensWithDetection();
  void binaryReaderIsAddressedThroughTheStationScan();
  void timeoutDialogSetsTheChannelAndTheDefault();
  void serialToolsButtonsSendTheirCommands();
  void logTimingShowsResponseTimes();
  void pageInputsSurviveCloseAndReopen();
  void accessibilityToggleOfTheToolbarButtonOpensAndCloses();
  void statusBarSaysWhatWasOpenedAndThatItClosed_data();
  void statusBarSaysWhatWasOpenedAndThatItClosed();

 private:
  // Gives null when no label has this object name; the tests use the result unchecked.
  static QLabel* Label(const ProgramUnderTest& program, const char* name) {
    return program.View().findChild<QLabel*>(QString::fromLatin1(name));
  }
  // isVisible() also depends on the parents, so this is true only while the main window itself is
  // shown.
  static bool LogoVisible(const ProgramUnderTest& program) {
    return program.View().findChild<QFrame*>(QStringLiteral("logoBand"))->isVisible();
  }
};

namespace {

// Simulator arguments for a reader with one card in its field. The card's UID, 04A1B2C3, is the
// text the select tests look for in the log.
std::vector<std::string> Reader(const std::string& spec) {
  return {"--reader", spec, "--card", "mifare1k:uid=04A1B2C3"};
}

// Runs `act` on the modal dialog that the next step opens.
void OnNextDialog(std::function<void(QDialog&)> act) {
  // Call this before the step that opens the dialog: that step blocks in the dialog's event loop,
  // and the queued timer runs there. When no dialog is modal at that moment, `act` is not run, and
  // the test has to notice by its later checks.
  QTimer::singleShot(0, [act = std::move(act)] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog) act(*dialog);
  });
}

}  // namespace

// Each row names a simulator family, the complete tab list in display order and the firmware
// label. The lists are compared as a whole, so a page added to a family, or moved, has to be
// changed here too.
void ConnectionTest::familiesGetTheirTabsAndLabels_data() {
  QTest::addColumn<QString>("family");
  QTest::addColumn<QStringList>("tabs");
  QTest::addColumn<QString>("firmware");
  QTest::newRow("Kelvo 1.0") << "kelvo-1.0" << QStringList{"Register"} << "Firmware: Kelvo 1.05";
  QTest::newRow("Kelvo 1") << "kelvo-1" << QStringList{"Register"} << "Firmware: Kelvo 1.20";
  QTest::newRow("Cardis 1") << "cardis-1"
                            << QStringList{"Register", "Std. Operations", "ISO Commands", "Ticketing", "Wiegand"}
                            << "Firmware: Cardis 1.04";
  QTest::newRow("Gemel 2.0") << "gemel-2.0" << QStringList{"Register", "Std. Operations", "ISO Commands", "Ticketing",
                                                           "DESFire",  "Wiegand",         "Firmware"}
                             << "Firmware: Gemel 2.03";
  QTest::newRow("Gemel 2.3") << "gemel-2.3" << QStringList{"Register", "Std. Operations", "ISO Commands", "Ticketing",
                                                           "DESFire",  "Wiegand",         "Jewel",        "Firmware"}
                             << "Firmware: Gemel 2.30";
  // Other tests rely on this row: manualOpenThenResetReopensWithDetection expects its eleven tabs,
  // and pageInputsSurviveCloseAndReopen takes the page at index 3, which is "KSW".
  QTest::newRow("Polyvant 1.1") << "polyvant-1.1"
                                << QStringList{"Register",  "Std. Operations", "ISO Commands", "KSW",
                                               "Ticketing", "DESFire",         "my-d",         "Wiegand",
                                               "Jewel",     "Key Man.",        "Firmware"}
                                << "Firmware: Polyvant 1.12";
  QTest::newRow("Bootloader") << "bootloader-1" << QStringList{"Firmware"} << "Firmware: Bootloader 1.03";
}

// Goes once through open and close for each family and checks that closing takes back what opening
// changed in the window.
void ConnectionTest::familiesGetTheirTabsAndLabels() {
  QFETCH(QString, family);
  QFETCH(QStringList, tabs);
  QFETCH(QString, firmware);
  simtest::SimProcess sim(Reader("family=" + family.toStdString()));
  ProgramUnderTest program({sim.port()});

  program.ToggleConnection();
  // Opening runs to its end inside ToggleConnection, so the state can be checked without waiting.
  // On a failure the recorded error boxes become the message.
  QVERIFY2(program.ReaderOpen(), qPrintable(program.boxes.errors.join("; ")));
  QCOMPARE(program.TabTexts(), tabs);
  QCOMPARE(Label(program, "firmwareLabel")->text(), firmware);
  QVERIFY(!LogoVisible(program));
  QVERIFY(program.SerialTools().isVisible());
  // With a reader open, the device list and Scan are locked, while a communication reset becomes
  // possible.
  QVERIFY(!program.Frame().DeviceList().isEnabled());
  QVERIFY(program.Frame().Action(Command::OpenClose)->isChecked());
  QVERIFY(!program.Frame().Action(Command::Scan)->isEnabled());
  QVERIFY(program.Frame().Action(Command::ResetCommunication)->isEnabled());
  // Empties the history, so that the "x" looked for at the end cannot be one sent during opening.
  sim.control("reader history");

  program.ToggleConnection();
  QVERIFY(!program.ReaderOpen());
  QVERIFY(program.TabTexts().isEmpty());
  QVERIFY(LogoVisible(program));
  QCOMPARE(Label(program, "firmwareLabel")->text(), QString());
  QVERIFY(!program.SerialTools().isVisible());
  QVERIFY(program.Frame().DeviceList().isEnabled());
  QVERIFY(!program.Frame().Action(Command::OpenClose)->isChecked());
  // "reset" and the "x" of an unknown family both go out as "x".
  QVERIFY(QString::fromStdString(sim.control("reader history")).split(' ').contains(QStringLiteral("x")));
}

// A reader whose firmware is not recognised still counts as open: the serial tools and the
// terminal work, but there are no tabs and both labels stay empty.
void ConnectionTest::unknownFirmwareKeepsTheLogo() {
  simtest::SimProcess sim(Reader("family=unknown"));
  ProgramUnderTest program({sim.port()});
  program.ToggleConnection();
  QVERIFY2(program.ReaderOpen(), qPrintable(program.boxes.errors.join("; ")));
  QVERIFY(program.TabTexts().isEmpty());
  QVERIFY(LogoVisible(program));
  // The tab control still exists and is merely hidden, so findChild finds it.
  QVERIFY(!program.View().findChild<QTabWidget*>(QStringLiteral("tabControl"))->isVisible());
  QVERIFY(program.SerialTools().isVisible());
  QCOMPARE(Label(program, "firmwareLabel")->text(), QString());
  QCOMPARE(Label(program, "deviceIdLabel")->text(), QString());
  // The terminal works: a raw command gets its reply.
  program.SendLine(QStringLiteral("v"));
  QTRY_VERIFY_WITH_TIMEOUT(program.Terminal().LogText().contains(QStringLiteral("Mystery 3.1")), 5000);
}

void ConnectionTest::portThatCannotBeOpened() {
  const std::string missing = "/dev/pts/tagwright-missing";
  ProgramUnderTest program({missing});
  // The entry is matched by its whole text, so the ": in use" suffix has to be part of the name;
  // the bare path would not be found.
  program.SelectDevice(QString::fromStdString(missing) + QStringLiteral(": in use"));
  program.ToggleConnection();
  QVERIFY(!program.ReaderOpen());
  // Comparing the whole list also proves that exactly one error box appeared.
  QCOMPARE(program.boxes.errors, QStringList{QStringLiteral("Can not open communication device!")});
  QVERIFY(LogoVisible(program));
  QVERIFY(program.Frame().DeviceList().isEnabled());
}

// Opens by hand with the right rate and protocol, then resets. The first must not probe; the
// second must find the same settings by probing.
void ConnectionTest::manualOpenThenResetReopensWithDetection() {
  simtest::SimProcess sim(Reader("family=polyvant-1.1,baud=57600,protocol=binary"));
  ProgramUnderTest program({sim.port()});
  // The spy has to be connected before the first opening, or probes made there would go uncounted.
  QSignalSpy probes(&program.View(), &CReaderConfigView::probing);

  OnNextDialog([](QDialog& dialog) {
    dialog.findChild<QRadioButton*>(QStringLiteral("baud57600"))->click();
    dialog.findChild<QRadioButton*>(QStringLiteral("binaryMode"))->click();
    dialog.accept();
  });
  program.Frame().Action(Command::OpenManually)->trigger();
  QVERIFY2(program.ReaderOpen(), qPrintable(program.boxes.errors.join("; ")));
  // No probe so far: the rate and protocol came from the dialog alone.
  QCOMPARE(probes.count(), 0);
  const ConnectionState& state = program.App().Connection().State();
  QCOMPARE(ReaderGetBaudRate(state.channel), 57600);
  QVERIFY(!state.asciiProtocol);

  program.SerialTools().findChild<QPushButton*>(QStringLiteral("resetButton"))->click();
  QVERIFY2(program.ReaderOpen(), qPrintable(program.boxes.errors.join("; ")));
  // The count was zero before the reset, so these probes belong to the reopening. The checks after
  // it show that detection arrived at 57600 baud and binary again.
  QVERIFY(probes.count() > 0);
  QCOMPARE(ReaderGetBaudRate(state.channel), 57600);
  QVERIFY(!state.asciiProtocol);
  QCOMPARE(program.TabTexts().size(), 11);
}

void ConnectionTest::binaryReaderIsAddressedThroughTheStationScan() {
  simtest::SimProcess sim(Reader("family=gemel-2.3,protocol=binary,station=2A"));
  ProgramUnderTest program({sim.port()});
  program.ToggleConnection();
  QVERIFY2(program.ReaderOpen(), qPrintable(program.boxes.errors.join("; ")));
  QVERIFY(!program.App().Connection().State().asciiProtocol);
  // Splitting first makes this a match of a whole command: "g" has to stand alone, not merely
  // occur inside another one.
  QVERIFY(QString::fromStdString(sim.control("reader history")).split(' ').contains(QStringLiteral("g")));
  // "Device ID: " is 11 characters long, so this checks that the label is filled in but leaves the
  // ID itself open.
  QCOMPARE(Label(program, "deviceIdLabel")->text().left(11), QStringLiteral("Device ID: "));
}

// The dialog must change both the open channel and the default, which is read and set by passing a
// null channel.
void ConnectionTest::timeoutDialogSetsTheChannelAndTheDefault() {
  simtest::SimProcess sim(Reader("family=polyvant-1.1"));
  ProgramUnderTest program({sim.port()});
  program.ToggleConnection();
  QVERIFY(program.ReaderOpen());
  OnNextDialog([](QDialog& dialog) {
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("timeoutEdit"));
    field->setText(QStringLiteral("1500"));
    dialog.accept();
  });
  program.Frame().Action(Command::SetTimeout)->trigger();
  QCOMPARE(ReaderGetTimeout(program.App().Connection().State().channel), 1500);
  QCOMPARE(ReaderGetTimeout(nullptr), 1500);
  // The default outlives this test's program, and the tests share one process, so it is set to 300
  // here; later tests would otherwise start with 1500.
  ReaderSetTimeout(nullptr, 300);
}

// Checks that the buttons are enabled while a reader is open, that clicks lead to commands and
// replies, and that closing disables the buttons again.
void ConnectionTest::serialToolsButtonsSendTheirCommands() {
  simtest::SimProcess sim(Reader("family=polyvant-1.1"));
  ProgramUnderTest program({sim.port()});
  program.ToggleConnection();
  QVERIFY(program.ReaderOpen());
  CSerialTools& tools = program.SerialTools();
  for (const char* name : {"selectButton", "continuousReadButton", "antennaOnButton", "antennaOffButton",
                           "highspeedSelectButton", "resetButton"}) {
    QVERIFY2(tools.findChild<QPushButton*>(QString::fromLatin1(name))->isEnabled(), name);
  }
  QVERIFY(!tools.findChild<QCheckBox*>(QStringLiteral("broadcast"))->isEnabled());  // ASCII protocol
  // Drops the commands of the opening, so that the search for "h88" below sees just what the
  // buttons sent.
  sim.control("reader history");

  tools.findChild<QPushButton*>(QStringLiteral("selectButton"))->click();
  QTRY_VERIFY_WITH_TIMEOUT(program.Terminal().LogText().contains(QStringLiteral("04A1B2C3")), 5000);
  // Replies of a serial reader are printed in black.
  QCOMPARE(guitest::ColourOf(program.LogPane(), QStringLiteral("04A1B2C3")), guitest::kBlack);
  tools.findChild<QPushButton*>(QStringLiteral("antennaOffButton"))->click();
  tools.findChild<QPushButton*>(QStringLiteral("antennaOnButton"))->click();
  // 848 kBaud is checked at start; Polyvant 1.1 adds the extended-speed bit.
  tools.findChild<QPushButton*>(QStringLiteral("highspeedSelectButton"))->click();
  QString history;
  // Reading the history empties it, so the polls are collected in one string. The added space
  // keeps two polls apart: without it, "h8" at the end of one and "8" at the start of the next
  // would pass for "h88".
  QTRY_VERIFY2_WITH_TIMEOUT((history += QString::fromStdString(sim.control("reader history")) + ' ').contains("h88"),
                            qPrintable(history), 5000);

  program.ToggleConnection();
  for (const char* name : {"selectButton", "highspeedSelectButton", "resetButton"}) {
    // The serial tools window outlives the connection, so the reference taken while the reader was
    // open is still good here.
    QVERIFY2(!tools.findChild<QPushButton*>(QString::fromLatin1(name))->isEnabled(), name);
  }
}

void ConnectionTest::logTimingShowsResponseTimes() {
  simtest::SimProcess sim(Reader("family=polyvant-1.1"));
  ProgramUnderTest program({sim.port()});
  program.ToggleConnection();
  QVERIFY(program.ReaderOpen());
  CSerialTools& tools = program.SerialTools();
  tools.findChild<QCheckBox*>(QStringLiteral("logTiming"))->click();
  // Ticking the option prints this notice at once, before any command is sent.
  QCOMPARE(guitest::ColourOf(program.LogPane(), QStringLiteral("Log Timing only works within the Terminal.")),
           guitest::kBlue);
  tools.findChild<QPushButton*>(QStringLiteral("selectButton"))->click();
  // There is no wait here: with timing on, the test expects the reply in the log by the time
  // click() returns.
  QVERIFY(program.Terminal().LogText().contains(QStringLiteral("04A1B2C3")));
  // " ms)" is the end of a printed response time. If none was printed, ColourOf gives an invalid
  // colour, which differs from blue, so the comparison fails in that case too.
  QCOMPARE(guitest::ColourOf(program.LogPane(), QStringLiteral(" ms)")), guitest::kBlue);

  // Closing unchecks the options.
  program.ToggleConnection();
  QVERIFY(!tools.LogTiming());
  QVERIFY(!tools.DebugOutput());
  QVERIFY(!tools.Broadcast());
}

// Closing takes the tabs out of the tab control but must keep the page objects, because their
// controls hold what the user typed.
void ConnectionTest::pageInputsSurviveCloseAndReopen() {
  simtest::SimProcess sim(Reader("family=polyvant-1.1"));
  ProgramUnderTest program({sim.port()});
  program.ToggleConnection();
  QVERIFY(program.ReaderOpen());
  auto* tabs = program.View().findChild<QTabWidget*>(QStringLiteral("tabControl"));
  QWidget* page = tabs->widget(3);
  // A dynamic property stands in for typed input: it lives on the widget object and would be lost
  // if the page were built anew.
  page->setProperty("typed", QStringLiteral("kept"));
  program.ToggleConnection();
  program.ToggleConnection();
  QVERIFY(program.ReaderOpen());
  // An equal pointer alone could be a new page at a reused address; the property check after it
  // rules that out.
  QCOMPARE(tabs->widget(3), page);
  QCOMPARE(page->property("typed").toString(), QStringLiteral("kept"));
  QCOMPARE(tabs->currentIndex(), 0);
}

// Screen readers toggle a checkable tool button through its accessibility
// interface, which neither clicks it nor triggers its action.
void ConnectionTest::accessibilityToggleOfTheToolbarButtonOpensAndCloses() {
  simtest::SimProcess sim(Reader("family=polyvant-1.1"));
  ProgramUnderTest program({sim.port()});
  auto* toolBar = program.Frame().findChild<QToolBar*>(QStringLiteral("connectionToolBar"));
  QVERIFY(toolBar);
  auto* button = qobject_cast<QToolButton*>(
      toolBar->widgetForAction(program.Frame().Action(CMainFrame::Command::OpenClose)));
  QVERIFY(button);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
  // Both pointers are checked first, since a widget may have no accessibility interface, and an
  // interface may offer no actions.
  QVERIFY(accessible && accessible->actionInterface());
  accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  QVERIFY(program.ReaderOpen());
  // The button and the connection have to agree after each toggle: a button that looked pressed
  // without an open reader would fail here.
  QVERIFY(button->isChecked());
  accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  QVERIFY(!program.ReaderOpen());
  QVERIFY(!button->isChecked());
}

// %1 stands for the simulator's port, which is not known until the simulator runs; the test fills
// it in. The binary row names no rate and expects 9600, and its summary ends with the station
// given in the specification.
void ConnectionTest::statusBarSaysWhatWasOpenedAndThatItClosed_data() {
  QTest::addColumn<QString>("reader");
  QTest::addColumn<QString>("summary");
  QTest::newRow("ASCII") << "family=polyvant-1.1,baud=19200" << "Polyvant 1.12 on %1, 19200 baud, ASCII";
  QTest::newRow("binary") << "family=gemel-2.3,protocol=binary,station=2A"
                          << "Gemel 2.30 on %1, 9600 baud, binary, station 2A";
}

void ConnectionTest::statusBarSaysWhatWasOpenedAndThatItClosed() {
  QFETCH(QString, reader);
  QFETCH(QString, summary);
  simtest::SimProcess sim(Reader(reader.toStdString()));
  ProgramUnderTest program({sim.port()});
  const QString port = QString::fromStdString(sim.port());
  program.ToggleConnection();
  QVERIFY2(program.ReaderOpen(), qPrintable(program.boxes.errors.join("; ")));
  // The message is compared in full, so rate, protocol and station have to be right as well as the
  // name.
  QCOMPARE(program.Frame().statusBar()->currentMessage(), summary.arg(port));
  program.ToggleConnection();
  QCOMPARE(program.Frame().statusBar()->currentMessage(), QStringLiteral("Reader on %1 closed").arg(port));
}

QTEST_MAIN(ConnectionTest)
#include "tst_connection.moc"
