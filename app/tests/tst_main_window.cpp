// Start-up state of the main window: title, disabled commands, device list,
// window placement, and the rules that follow the selected device.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "connection/device_list_delegate.h"
#include "connection/device_scan.h"
#include "connection/serial_tools.h"
#include "core/settings/settings_text.h"
#include "core/settings/settings_writer.h"
#include "gui_test_support.h"
#include "pcsc/pcsc_status.h"
#include "shell/about_dlg.h"
#include "shell/main_frame.h"
#include "shell/reader_config_app.h"
#include "shell/reader_config_view.h"
#include "sim_process.h"
#include "terminal/dialog_terminal.h"

using Command = CMainFrame::Command;
// Checks the main window, its device list and the windows around it right after start-up and after
// small changes. One simulator process serves the whole class, while init() builds a new program
// for each test and cleanup() destroys it, so window and settings changes don't carry over. Most
// tests reach controls by object name and compare what they show with the connection state or the
// window geometry. Two work without the window: one reads USB descriptions from a temporary
// directory tree, the other checks the about text. Command is registered as a metatype here
// because commandsDisabledAtStart passes it through a test data column.
Q_DECLARE_METATYPE(CMainFrame::Command)

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void titleAndIdleText();
  void commandsDisabledAtStart_data();
  void commandsDisabledAtStart();
  void deviceListHoldsPortsSortedAndMarksPortsInUse();
  void deviceListDescribesSimulatedPorts();
  void usbAdaptersAreDescribedFromSysfs_data();
  void usbAdaptersAreDescribedFromSysfs();
  void startsWithLogoAndIdleTerminal();
  void toolWindowsArePlacedAroundTheMainWindow();
  void pcscStateWindowSnapsToTheMainWindow();
  void macroFileLivesInTheStartDirectory();
  void pcscEntryDisablesSerialOnlyCommands();
  void accelerationKeysOfDisabledCommandsDoNothing();
  void terminalCommandFollowsTheWindow();
  void aboutTextNamesBothVersions();
  void terminalSettingsSectionIsWrittenAndRead();

 private:
  std::unique_ptr<simtest::SimProcess> m_sim;
  std::unique_ptr<guitest::ProgramUnderTest> m_program;
  // A path with no device behind it, which the program is expected to list with the ": in use"
  // suffix.
  const std::string m_missingPort = "/dev/pts/tagwright-missing";
};

// Runs once, before the first init(), which already needs the simulator's port.
void MainWindowTest::initTestCase() { m_sim = std::make_unique<simtest::SimProcess>(); }

void MainWindowTest::init() {
  m_program = std::make_unique<guitest::ProgramUnderTest>(std::vector<std::string>{m_sim->port(), m_missingPort});
}

// Leaves the simulator running, because the next init() passes its port to a new program.
void MainWindowTest::cleanup() { m_program.reset(); }

void MainWindowTest::titleAndIdleText() {
  // The leading space belongs to the expected title.
  QCOMPARE(m_program->Frame().windowTitle(), QStringLiteral(" Tagwright Version 4.0.0.0"));
  auto* idle = m_program->Frame().findChild<QLabel*>(QStringLiteral("idleText"));
  QVERIFY(idle);
  QCOMPARE(idle->text(), QStringLiteral("For Help, press F1"));
}

void MainWindowTest::commandsDisabledAtStart_data() {
  QTest::addColumn<Command>("command");
  QTest::addColumn<bool>("enabled");
  QTest::newRow("Open") << Command::Open << false;
  QTest::newRow("Save") << Command::Save << false;
  QTest::newRow("Save As") << Command::SaveAs << false;
  QTest::newRow("Apply Settings") << Command::Apply << false;
  QTest::newRow("Set Factory Defaults") << Command::SetDefaults << false;
  QTest::newRow("Set Register / Flag immediately") << Command::SetRegisterNow << false;
  QTest::newRow("Reset Communication") << Command::ResetCommunication << false;
  // The commands from here down must work with no reader open. Open Reader manually and Set
  // Communication Timeout also depend on the selected device: pcscEntryDisablesSerialOnlyCommands
  // expects both to be off for a PC/SC entry.
  QTest::newRow("Scan") << Command::Scan << true;
  QTest::newRow("Open / Close") << Command::OpenClose << true;
  QTest::newRow("Open Reader manually") << Command::OpenManually << true;
  QTest::newRow("Set Communication Timeout") << Command::SetTimeout << true;
  QTest::newRow("Terminal") << Command::Terminal << true;
}

void MainWindowTest::commandsDisabledAtStart() {
  QFETCH(Command, command);
  QFETCH(bool, enabled);
  QCOMPARE(m_program->Frame().Action(command)->isEnabled(), enabled);
}

void MainWindowTest::deviceListHoldsPortsSortedAndMarksPortsInUse() {
  const QComboBox& list = m_program->Frame().DeviceList();
  QStringList entries;
  for (int i = 0; i < list.count(); ++i) entries << list.itemText(i);
  const QString port = QString::fromStdString(m_sim->port());
  // The suffix is part of the item's text, so a search for the bare path wouldn't find this entry.
  const QString missing = QString::fromStdString(m_missingPort) + QStringLiteral(": in use");
  QVERIFY2(entries.contains(port), qPrintable(entries.join(", ")));
  QVERIFY2(entries.contains(missing), qPrintable(entries.join(", ")));
  QStringList sorted = entries;
  // Sorts a copy of the displayed texts, suffix included, without regard to case. Comparing the
  // whole lists then also catches an entry that is merely out of place.
  std::sort(sorted.begin(), sorted.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  QCOMPARE(entries, sorted);
  QCOMPARE(list.currentIndex(), 0);
  // The first entry must be selected in the connection state as well as in the box, without any
  // user action.
  QCOMPARE(QString::fromStdString(m_program->App().Connection().State().deviceName), list.itemText(0));
}

void MainWindowTest::deviceListDescribesSimulatedPorts() {
  const QComboBox& list = m_program->Frame().DeviceList();
  // findText matches the whole text by default, so this also shows that the simulator's port
  // carries no ": in use" suffix. It returns -1 if there is no match.
  const int index = list.findText(QString::fromStdString(m_sim->port()));
  QVERIFY(index >= 0);
  // The delegate's role and the tooltip must hold the same description.
  QCOMPARE(list.itemData(index, CDeviceListDelegate::kDescriptionRole).toString(), QStringLiteral("simulated reader"));
  QCOMPARE(list.itemData(index, Qt::ToolTipRole).toString(), QStringLiteral("simulated reader"));
}

// A fake sysfs: the tty's device link points at a USB interface whose
// parent holds the USB device's attributes.
void MainWindowTest::usbAdaptersAreDescribedFromSysfs_data() {
  QTest::addColumn<QStringList>("attributes");
  QTest::addColumn<QString>("description");
  // With all four attributes the names come first and the IDs follow in brackets: FTDI, FT232R USB
  // UART, then (0403:6001).
  QTest::newRow("named") << QStringList{"idVendor=0403", "idProduct=6001", "manufacturer=FTDI", "product=FT232R USB UART"}
                         << "FTDI FT232R USB UART (0403:6001)";
  // Without manufacturer and product, the text falls back to the word USB and the two IDs.
  QTest::newRow("ids only") << QStringList{"idVendor=10c4", "idProduct=ea60"} << "USB 10c4:ea60";
  // No attribute files are written in this case, so the link resolves but leads to no USB IDs, and
  // the description must be empty.
  QTest::newRow("not USB") << QStringList{} << "";
}

void MainWindowTest::usbAdaptersAreDescribedFromSysfs() {
  QFETCH(QStringList, attributes);
  QFETCH(QString, description);
  QTemporaryDir root;
  const std::filesystem::path sysfs = root.path().toStdString();
  const std::filesystem::path usbDevice = sysfs / "devices" / "usb1" / "1-1";
  // The link's target lies two levels below the attributes: from ttyUSB0 up to 1-1:1.0 and from
  // there to 1-1. The lookup has to climb that far to find idVendor.
  const std::filesystem::path interface = usbDevice / "1-1:1.0" / "ttyUSB0";
  // Creates the parents too, so the USB device's directory exists before the attribute files are
  // opened in it.
  std::filesystem::create_directories(interface);
  for (const QString& attribute : attributes) {
    QFile file(QString::fromStdString((usbDevice / attribute.section('=', 0, 0).toStdString()).string()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Takes everything after the first equals sign. The added newline imitates sysfs, so the
    // description must come out without it.
    file.write(attribute.section('=', 1).toUtf8() + "\n");
  }
  // The directory has to exist before the device link can be created inside it.
  std::filesystem::create_directories(sysfs / "class" / "tty" / "ttyUSB0");
  std::filesystem::create_directory_symlink(interface, sysfs / "class" / "tty" / "ttyUSB0" / "device");
  QCOMPARE(QString::fromStdString(UsbDescription(sysfs, "ttyUSB0")), description);
  // A tty that has no entry in the tree gives an empty text and not an error.
  QCOMPARE(QString::fromStdString(UsbDescription(sysfs, "ttyS9")), QString());
}

void MainWindowTest::startsWithLogoAndIdleTerminal() {
  CReaderConfigView& view = m_program->View();
  QVERIFY(view.findChild<QFrame*>(QStringLiteral("logoBand"))->isVisible());
  // The logo band and the tabs are alternatives: with no reader open, only the logo shows.
  QVERIFY(!view.findChild<QTabWidget*>(QStringLiteral("tabControl"))->isVisible());
  QVERIFY(m_program->Terminal().isVisible());
  QVERIFY(!m_program->SerialTools().isVisible());
  CDialogTerminal& terminal = m_program->Terminal();
  QVERIFY(!terminal.findChild<QPushButton*>(QStringLiteral("sendButton"))->isEnabled());
  // The ampersand marks the label's shortcut letter. Both counts are zero while no command has
  // been typed.
  QCOMPARE(terminal.findChild<QLabel*>(QStringLiteral("lengthLabel"))->text(), QStringLiteral("&Cmd:Data(0:0)"));
  QCOMPARE(terminal.Led(), LedState::Off);
}

void MainWindowTest::toolWindowsArePlacedAroundTheMainWindow() {
  const QRect frame = m_program->Frame().frameGeometry();
  const QRect terminal = m_program->Terminal().frameGeometry();
  const QRect tools = m_program->SerialTools().frameGeometry();
  QCOMPARE(terminal.top(), frame.top());
  QCOMPARE(terminal.height(), frame.height());
  // right() is the last column inside the rectangle, so a strict comparison means that the windows
  // don't overlap, even by one column. The message prints both geometries, as the result depends
  // on the window system.
  QVERIFY2(terminal.right() < frame.left(), qPrintable(QStringLiteral("terminal %1,%2 %3x%4 frame %5,%6 %7x%8")
                                                           .arg(terminal.x())
                                                           .arg(terminal.y())
                                                           .arg(terminal.width())
                                                           .arg(terminal.height())
                                                           .arg(frame.x())
                                                           .arg(frame.y())
                                                           .arg(frame.width())
                                                           .arg(frame.height())));
  QCOMPARE(tools.left(), frame.left());
  // QRect::bottom() is top + height - 1, so the +1 gives the first row below the window. A window
  // at top 0 with height 100 has bottom 99 and touches a frame whose top is 100.
  QCOMPARE(tools.bottom() + 1, frame.top());
  const QRect pcscState = m_program->View().PcscState().frameGeometry();
  // The PC/SC State window is expected at the same corner as the serial tools, directly above the
  // frame.
  QCOMPARE(pcscState.left(), frame.left());
  QCOMPARE(pcscState.bottom() + 1, frame.top());
}

// Dragged to within a few pixels above the main window, the PC/SC State
// window comes to rest on its top edge.
void MainWindowTest::pcscStateWindowSnapsToTheMainWindow() {
  CPCSCStatus& state = m_program->View().PcscState();
  state.show();
  const QRect frame = m_program->Frame().frameGeometry();
  const int height = state.frameGeometry().height();
  // Leaves a gap of 5 pixels above the frame. Snapping has to close that gap vertically and keep
  // the 40 pixel offset from the left edge.
  state.move(frame.left() + 40, frame.top() - height - 5);
  // Retries while events are processed, since the window may reach its final position only after
  // move() has returned.
  QTRY_COMPARE(state.frameGeometry().bottom() + 1, frame.top());
  QCOMPARE(state.frameGeometry().left(), frame.left() + 40);
  state.hide();
}

void MainWindowTest::macroFileLivesInTheStartDirectory() {
  const auto expected = std::filesystem::path(m_program->WorkingDirectory().toStdString()) / "Tagwright.mac";
  QCOMPARE(QString::fromStdString(m_program->App().MacroFilePath()), QString::fromStdString(expected.string()));
}

void MainWindowTest::pcscEntryDisablesSerialOnlyCommands() {
  QComboBox& list = m_program->Frame().DeviceList();
  // Added by hand, so the test needs no PC/SC reader on the machine.
  list.addItem(QStringLiteral("ACME Contactless Reader 00 00"));
  m_program->SelectDevice(QStringLiteral("ACME Contactless Reader 00 00"));
  QVERIFY(m_program->App().Connection().State().pcscMode);
  QVERIFY(!m_program->Frame().Action(Command::OpenManually)->isEnabled());
  QVERIFY(!m_program->Frame().Action(Command::SetTimeout)->isEnabled());
  // Going back to a serial port must undo the restriction, which shows that the commands follow
  // the selection and aren't switched off for good.
  m_program->SelectDevice(QString::fromStdString(m_sim->port()));
  QVERIFY(!m_program->App().Connection().State().pcscMode);
  QVERIFY(m_program->Frame().Action(Command::OpenManually)->isEnabled());
}

void MainWindowTest::accelerationKeysOfDisabledCommandsDoNothing() {
  int triggered = 0;
  for (Command command : {Command::Apply, Command::SetDefaults, Command::Open}) {
    // Counts on the actions themselves, so a key that got through would be noticed even if the
    // command had no visible effect.
    connect(m_program->Frame().Action(command), &QAction::triggered, this, [&triggered] { ++triggered; });
  }
  // Qt delivers shortcuts to the active window, so without this the zero count could simply mean
  // that no key arrived.
  m_program->Frame().activateWindow();
  for (const char* keys : {"Ctrl+W", "Ctrl+D", "Ctrl+O"}) {
    QTest::keySequence(&m_program->Frame(), QKeySequence(QString::fromLatin1(keys)));
  }
  QCOMPARE(triggered, 0);
}

void MainWindowTest::terminalCommandFollowsTheWindow() {
  QAction* terminalAction = m_program->Frame().Action(Command::Terminal);
  QVERIFY(terminalAction->isChecked());
  // The first direction: the command hides the window and clears its own check mark.
  terminalAction->trigger();
  QVERIFY(!m_program->Terminal().isVisible());
  QVERIFY(!terminalAction->isChecked());
  // The other direction: the window is shown without the command, and the check mark must still
  // follow.
  m_program->Terminal().show();
  QVERIFY(terminalAction->isChecked());
}

void MainWindowTest::aboutTextNamesBothVersions() {
  const QString text = AboutText();
  // Only the beginning and the end are fixed, so the text between them may change without breaking
  // the test.
  QVERIFY2(text.startsWith(QStringLiteral(" Tagwright Version 4.0.0.0\n\n ")), qPrintable(text));
  QVERIFY2(text.endsWith(QStringLiteral("\n\n Reader DLL Version 4.0.0 used.")), qPrintable(text));
}

void MainWindowTest::terminalSettingsSectionIsWrittenAndRead() {
  CDialogTerminal& terminal = m_program->Terminal();
  CSerialTools& tools = m_program->SerialTools();
  terminal.findChild<QCheckBox*>(QStringLiteral("loop"))->setChecked(true);
  terminal.findChild<QCheckBox*>(QStringLiteral("hideRemarks"))->setChecked(true);
  // Belongs to the serial tools window, yet must turn up in the section that the terminal writes.
  tools.SetBroadcast(true);
  settings::SettingsWriter writer;
  terminal.WriteSettings(writer);
  // Compares the whole text, so key order, CRLF line ends and the closing blank line are all part
  // of the format. Adding a setting to the section means changing this string.
  QCOMPARE(QString::fromStdString(writer.text()),
           QStringLiteral("[Terminal]\r\nLogTiming = 0\r\nDebugOutput = 0\r\nBroadcast = 1\r\nLoop = 1\r\n"
                          "HideRemarks = 1\r\nAutomaticSend = 0\r\nHighSpeedSelect = 3\r\nShowSentLines = 0\r\n"
                          "TimeStamps = 0\r\n\r\n"));

  // Irregular on purpose: spaces inside the brackets, a lower-case key without spaces, an unknown
  // key and a second Terminal section. The reader must cope with the first three and ignore the
  // last.
  const std::string text =
      "[Register]\r\nRegister_0_0 = 01\r\n[ Terminal ]\r\nloop=0\r\nHighSpeedSelect = 1\r\nAutomaticSend = 1\r\n"
      "LogTiming = 1\r\nUnknown = 5\r\n[Terminal]\r\nDebugOutput = 1\r\n";
  const auto section = settings::SettingsSection::Find(text, "Terminal");
  QVERIFY(section);
  terminal.LoadSettings(*section);
  // Was switched on above, so the value 0 must really have been applied.
  QVERIFY(!terminal.findChild<QCheckBox*>(QStringLiteral("loop"))->isChecked());
  QVERIFY(terminal.findChild<QCheckBox*>(QStringLiteral("hideRemarks"))->isChecked());  // not in the section
  QVERIFY(terminal.findChild<QCheckBox*>(QStringLiteral("automaticSend"))->isChecked());
  QVERIFY(tools.LogTiming());
  QVERIFY(!tools.DebugOutput());  // only the first Terminal section counts
  // Value 1 stands for k212; the section written above had 3.
  QCOMPARE(tools.HighspeedSpeed(), CSerialTools::Speed::k212);

  // 9 is outside the accepted values and must select k106. As the speed was k212 just before, this
  // also shows that a bad value resets the setting and doesn't leave it alone.
  const auto other = settings::SettingsSection::Find("[Terminal]\r\nHighSpeedSelect = 9\r\n", "Terminal");
  terminal.LoadSettings(*other);
  QCOMPARE(tools.HighspeedSpeed(), CSerialTools::Speed::k106);
}

QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
