// The register page against simulated readers: reading every register at
// open, editing and applying, the communication-settings change, setting
// one register or flag at once, factory defaults, padding and the settings
// file's "Register" section.
#include <readerlib/reader.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTest>

#include "controls/hex_edit.h"
#include "gui_test_support.h"
#include "register/view_register.h"
#include "core/settings/settings_text.h"
#include "core/settings/settings_writer.h"
#include "shell/main_frame.h"
#include "shell/reader_config_app.h"
#include "shell/reader_config_view.h"
#include "sim_process.h"
#include "terminal/dialog_terminal.h"

using guitest::ProgramUnderTest;
using Command = CMainFrame::Command;

namespace {

// The spec may hold several comma-separated options, as in "family=polyvant-1,protocol=binary",
// and the start option is appended last. With auto-start off, the protocol flags of the Gemel and
// Polyvant readers read 40, which the tests below count on when they expect 42 after the binary
// bit is set.
std::vector<std::string> Reader(const std::string& spec) { return {"--reader", spec + ",auto-start=off"}; }

// A simulated reader, configured before the program opens it, and the program.
struct SimulatedSetUp {
  // The settings are "AA VV" pairs in hex, register address and value. They are sent after the
  // program object exists but before a test calls ToggleConnection(), so the open already reads
  // the changed values.
  explicit SimulatedSetUp(const std::string& spec, const std::vector<std::string>& registerSettings = {})
      : sim(Reader(spec)), program({sim.port()}) {
    for (const std::string& setting : registerSettings) sim.control("reader register set " + setting);
  }
  // Must stay declared before the program: members are initialised in declaration order, and the
  // program's initialiser asks the simulator for its port. Destruction runs the other way round,
  // so the program goes first while its reader still runs.
  simtest::SimProcess sim;
  ProgramUnderTest program;
};

// The last command the reader received since the previous look (an
// exchange starts with the resynchronisation probe).
std::string LastCommand(simtest::SimProcess& sim) {
  // Reading the history also empties it, so a test calls this once per action. With a single entry
  // there is no blank, rfind() gives npos, and npos + 1 wraps to 0, which returns the whole
  // string.
  const std::string history = sim.control("reader history");
  return history.substr(history.rfind(' ') + 1);
}

CViewRegister& Page(const ProgramUnderTest& program) { return program.View().RegisterPage(); }

// Looks a control up by its object name anywhere below the register page. A wrong name or widget
// type ends the test program through qFatal, so callers use the result without a null check;
// renaming a control in the page means changing the names here.
template <typename Widget>
Widget* Child(const ProgramUnderTest& program, const QString& name) {
  auto* widget = Page(program).findChild<Widget*>(name);
  if (!widget) qFatal("no widget %s", qPrintable(name));
  return widget;
}

// Slots count from 1 to 8 and belong to the chosen "Reg." tab, so the same slot number stands for
// another register once the "registerTabs" index changes.
CHexEdit* SlotEdit(const ProgramUnderTest& program, int slot) {
  return Child<CHexEdit>(program, QStringLiteral("slotEdit%1").arg(slot));
}
QLabel* SlotLabel(const ProgramUnderTest& program, int slot) {
  return Child<QLabel>(program, QStringLiteral("slotLabel%1").arg(slot));
}
// Bits count from 1, so bit n has the mask 1 << (n - 1): bit 2 is 02, bit 4 is 08 and bit 7 is 40.
// They show the register chosen in "flagTabs".
QCheckBox* BitBox(const ProgramUnderTest& program, int bit) {
  return Child<QCheckBox>(program, QStringLiteral("bitCheck%1").arg(bit));
}

// Sends key events rather than calling setText(), so the field's input checks and its reaction to
// user edits take part. The old content is cleared first; an empty text therefore just leaves the
// field empty.
void TypeInto(QLineEdit* edit, const QString& text) {
  edit->clear();
  QTest::keyClicks(edit, text);
}

// Keyboard focus as the user gives it; the main window must be active.
void Focus(QWidget* widget) {
  // Activation and focus can arrive late through the event loop, hence the wait of up to two
  // seconds. On a time-out the macro marks the test as failed but returns from this helper alone;
  // the calling test runs on.
  QWidget* window = widget->window();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  widget->setFocus(Qt::TabFocusReason);
  QTRY_VERIFY_WITH_TIMEOUT(widget->hasFocus(), 2000);
}

bool ActionEnabled(const ProgramUnderTest& program, Command command) {
  return program.Frame().Action(command)->isEnabled();
}

}  // namespace

// Qt Test runs the private slots in declaration order and calls a slot once per row of its "_data"
// partner. Each case builds its own reader and program, so a case can be moved or run alone.
class RegisterPageTest : public QObject {
  Q_OBJECT

 private slots:
  void readsEveryRegisterAtOpen_data();
  void readsEveryRegisterAtOpen();
  void kelvoBaudRatesStopAt57600();
  void closingClearsThePage();
  void editedValuesReachTheReaderOnApply();
  void communicationSettingsChangeKeepsTheChannelWorking_data();
  void communicationSettingsChangeKeepsTheChannelWorking();
  void refusedHighBaudRateLeavesEverythingUnchanged();
  void readerWithoutApplyCommandIsReopenedWithItsNewSettings();
  void protocolBitFollowsBitTwoAndTheRadioButtons();
  void setImmediatelySendsTheFocusedRegisterOrFlag();
  void factoryDefaultsWaitForApply();
  void fieldIsPaddedWhenLeft();
  void settingsSectionRoundTrip();
};

// The rows differ in family because the address that lands in a slot, the tag types and the flag
// names depend on it. An empty tag type list means that the operation mode field must be disabled.
void RegisterPageTest::readsEveryRegisterAtOpen_data() {
  QTest::addColumn<QString>("spec");
  QTest::addColumn<QString>("changedRegister");  // "AA VV" set on the reader before the open
  QTest::addColumn<int>("slot");                  // where it shows on "Reg. 1"
  QTest::addColumn<QString>("slotName");
  QTest::addColumn<QStringList>("tagTypes");
  QTest::addColumn<QString>("flagName");  // bit 3 of "Prot. 1"
  QTest::newRow("Kelvo 1.0") << "family=kelvo-1.0"
                             << "0F 3C" << 3 << "Timeout Value"
                             << QStringList{"EM4002", "EM4005", "EM4050", "HITAG1", "HITAG2", "Q5", "TIRIS"}
                             << "Bit 3";
  QTest::newRow("Cardis 1") << "family=cardis-1"
                            << "08 2A" << 4 << "Reset Recovery Time" << QStringList{} << "Extend ID";
  QTest::newRow("Gemel 2.3") << "family=gemel-2.3"
                             << "11 07" << 5 << "TMR high" << QStringList{"ISO14443A", "ISO14443B", "SR176"}
                             << "Multitag";
  // Register 0E is the operation mode, which has its own field instead of a slot, so the slot and
  // name columns of this row go unchecked. It is also the row that opens the reader in the binary
  // protocol.
  QTest::newRow("Polyvant 1 binary") << "family=polyvant-1,protocol=binary"
                                     << "0E 09" << 1 << "Station ID"
                                     << QStringList{"ICode", "ICode EPC", "ICode UID", "ISO14443A", "ISO14443B",
                                                    "ISO15693", "SR176"}
                                     << "Multitag";
}

void RegisterPageTest::readsEveryRegisterAtOpen() {
  QFETCH(QString, spec);
  QFETCH(QString, changedRegister);
  QFETCH(int, slot);
  QFETCH(QString, slotName);
  QFETCH(QStringList, tagTypes);
  QFETCH(QString, flagName);
  SimulatedSetUp reader(spec.toStdString(), {changedRegister.toStdString()});
  const ProgramUnderTest& program = reader.program;
  program.ToggleConnection();
  QVERIFY2(program.ReaderOpen(), qPrintable(program.boxes.errors.join("; ")));
  QCOMPARE(program.View().CurrentPage(), &Page(program));

  // Everything after the first blank, so "0F 3C" gives "3C".
  const QString value = changedRegister.section(' ', 1);
  const bool operationModeChanged = changedRegister.startsWith(QStringLiteral("0E"));
  if (!operationModeChanged) {
    QCOMPARE(SlotLabel(program, slot)->text(), slotName);
    QCOMPARE(SlotEdit(program, slot)->text(), value);
  }
  auto* list = Child<QListWidget>(program, QStringLiteral("tagTypeList"));
  QStringList listed;
  QStringList selected;
  // Both lists are gathered in display order, so the comparisons below also fix the order of the
  // entries: ICode comes before ISO14443A whichever bit selects it.
  for (int i = 0; i < list->count(); ++i) {
    listed << list->item(i)->text();
    if (list->item(i)->isSelected()) selected << list->item(i)->text();
  }
  QCOMPARE(listed, tagTypes);
  auto* operationMode = Child<CHexEdit>(program, QStringLiteral("operationModeEdit"));
  QCOMPARE(operationMode->isEnabled(), !tagTypes.isEmpty());
  if (operationModeChanged) {
    QCOMPARE(operationMode->text(), value);
    QCOMPARE(selected, (QStringList{"ICode", "ISO14443A"}));  // 09 = 08 | 01
  }
  QCOMPARE(BitBox(program, 3)->text(), flagName);
  const bool binary = spec.contains(QStringLiteral("binary"));
  QCOMPARE(Child<QRadioButton>(program, QStringLiteral("binaryRadio"))->isChecked(), binary);
  QCOMPARE(Child<QLabel>(program, QStringLiteral("statusLine"))->text(),
           QStringLiteral("active: 9600 Baud ") + (binary ? "binary" : "ASCII"));
  QCOMPARE(Child<QLabel>(program, QStringLiteral("baudRateText"))->text(), QStringLiteral("9600 Baud"));
  // Nothing has been edited yet, so there is nothing to apply, while the commands that need no
  // more than an open reader are available.
  QVERIFY(!ActionEnabled(program, Command::Apply));
  for (Command command : {Command::SetDefaults, Command::Open, Command::Save}) {
    QVERIFY(ActionEnabled(program, command));
  }
}

void RegisterPageTest::kelvoBaudRatesStopAt57600() {
  // Code 04 (115200) is stored in the reader but not offered for Kelvo. In
  // the binary protocol the open does not restart the reader, which would
  // otherwise take the stored code over.
  SimulatedSetUp reader("family=kelvo-1,protocol=binary", {"0C 04"});
  const ProgramUnderTest& program = reader.program;
  program.ToggleConnection();
  QVERIFY(program.ReaderOpen());
  auto* slider = Child<QSlider>(program, QStringLiteral("baudRateSlider"));
  QCOMPARE(slider->maximum(), 3);
  // The stored code 4 lies beyond the slider's maximum of 3, so the slider falls back to position
  // 0 and the page offers 9600. The slot still shows the raw 04, so slider and slot disagree until
  // the user moves the slider.
  QCOMPARE(slider->value(), 0);
  QCOMPARE(SlotEdit(program, 2)->text(), QStringLiteral("04"));
  QCOMPARE(Child<QLabel>(program, QStringLiteral("baudRateText"))->text(), QStringLiteral("9600 Baud"));
  QCOMPARE(Page(program).ChosenBaudRate(), 9600);
  // The slider position is the register code: position 3 gives 57600 and puts 03 into slot 2,
  // where register 0C is shown. From here on both controls agree again, and the change waits for
  // Apply.
  slider->setValue(3);
  QCOMPARE(Child<QLabel>(program, QStringLiteral("baudRateText"))->text(), QStringLiteral("57600 Baud"));
  QCOMPARE(SlotEdit(program, 2)->text(), QStringLiteral("03"));
  QVERIFY(ActionEnabled(program, Command::Apply));
}

void RegisterPageTest::closingClearsThePage() {
  SimulatedSetUp reader("family=gemel-2.3");
  const ProgramUnderTest& program = reader.program;
  program.ToggleConnection();
  QVERIFY(program.ReaderOpen());
  // Makes sure that the page held values before the close; otherwise the checks for empty fields
  // below would also pass on a page that was never filled.
  QCOMPARE(SlotEdit(program, 1)->text(), QStringLiteral("01"));
  program.ToggleConnection();
  QVERIFY(!program.ReaderOpen());
  // The labels return to their placeholder "Register" and the fields become empty, not "00", so a
  // closed page cannot be taken for a reader whose registers are zero.
  for (int slot = 1; slot <= 8; ++slot) {
    QCOMPARE(SlotEdit(program, slot)->text(), QString());
    QCOMPARE(SlotLabel(program, slot)->text(), QStringLiteral("Register"));
  }
  QCOMPARE(BitBox(program, 3)->text(), QStringLiteral("Bit 3"));
  QCOMPARE(Child<QListWidget>(program, QStringLiteral("tagTypeList"))->count(), 0);
  QVERIFY(Child<QRadioButton>(program, QStringLiteral("asciiRadio"))->isChecked());
  // With a maximum of 0 the slider has a single position, so no rate can be chosen while no reader
  // is open.
  QCOMPARE(Child<QSlider>(program, QStringLiteral("baudRateSlider"))->maximum(), 0);
  QCOMPARE(program.View().findChild<QLabel*>(QStringLiteral("deviceIdLabel"))->text(), QString());
  for (Command command : {Command::Apply, Command::SetDefaults, Command::Open, Command::Save}) {
    QVERIFY(!ActionEnabled(program, command));
  }
}

void RegisterPageTest::editedValuesReachTheReaderOnApply() {
  SimulatedSetUp reader("family=gemel-2.3");
  ProgramUnderTest& program = reader.program;
  simtest::SimProcess& sim = reader.sim;
  program.ToggleConnection();
  QVERIFY(program.ReaderOpen());

  TypeInto(SlotEdit(program, 3), QStringLiteral("3C"));  // Timeout Value
  QVERIFY(ActionEnabled(program, Command::Apply));
  Child<QTabBar>(program, QStringLiteral("flagTabs"))->setCurrentIndex(1);  // register 13
  // Register 13 starts at 00 here, so setting bit 4 gives 08 in the value field.
  BitBox(program, 4)->click();                                               // Noisy Environment
  QCOMPARE(Child<CHexEdit>(program, QStringLiteral("flagValueEdit"))->text(), QStringLiteral("08"));
  auto* list = Child<QListWidget>(program, QStringLiteral("tagTypeList"));
  // Deselecting a tag type clears its bit in the operation mode: FF without 04 is FB.
  list->findItems(QStringLiteral("SR176"), Qt::MatchExactly).front()->setSelected(false);
  QCOMPARE(Child<CHexEdit>(program, QStringLiteral("operationModeEdit"))->text(), QStringLiteral("FB"));
  // Throws away the commands of the open, so that the history read after Apply holds what Apply
  // caused.
  sim.control("reader history");

  program.Frame().Action(Command::Apply)->trigger();
  // The baud rate was not touched, so Apply must go through without asking the user.
  QVERIFY(program.boxes.questions.isEmpty());
  // These values come from the simulator itself, not from the page, so they prove that a slot, a
  // flag register and the operation mode have all been written.
  QCOMPARE(sim.control("reader register get 0F"), std::string("3C"));
  QCOMPARE(sim.control("reader register get 13"), std::string("08"));
  QCOMPARE(sim.control("reader register get 0E"), std::string("FB"));
  const QString history = QString::fromStdString(sim.control("reader history"));
  // "wp0F3C" writes 3C to register 0F, and "ox" makes the reader take its registers over. Without
  // the second command the new values would be stored but not yet in use.
  QVERIFY2(history.contains(QStringLiteral("wp0F3C")) && history.contains(QStringLiteral("ox")), qPrintable(history));
  QVERIFY(!ActionEnabled(program, Command::Apply));
  QVERIFY(program.ReaderOpen());
  // The values were read back from the reader.
  QCOMPARE(SlotEdit(program, 3)->text(), QStringLiteral("3C"));
}

// The code is both the slider position and the value written to register 0C. The two rows lie on
// either side of the limit above which the program asks for confirmation first.
void RegisterPageTest::communicationSettingsChangeKeepsTheChannelWorking_data() {
  QTest::addColumn<int>("baudCode");
  QTest::addColumn<int>("baudRate");
  QTest::addColumn<bool>("asksFirst");
  QTest::newRow("57600 binary") << 3 << 57600 << false;
  QTest::newRow("460800 binary after yes") << 6 << 460800 << true;
}

void RegisterPageTest::communicationSettingsChangeKeepsTheChannelWorking() {
  QFETCH(int, baudCode);
  QFETCH(int, baudRate);
  QFETCH(bool, asksFirst);
  SimulatedSetUp reader("family=gemel-2.3");
  ProgramUnderTest& program = reader.program;
  simtest::SimProcess& sim = reader.sim;
  program.ToggleConnection();
  QVERIFY(program.ReaderOpen());

  Child<QSlider>(program, QStringLiteral("baudRateSlider"))->setValue(baudCode);
  Child<QRadioButton>(program, QStringLiteral("binaryRadio"))->click();
  // The binary button sets bit 2 in the protocol flags: 40 + 02 = 42. The rate and the protocol
  // are thus changed in one Apply, the hardest case for keeping the channel in step.
  QCOMPARE(Child<CHexEdit>(program, QStringLiteral("flagValueEdit"))->text(), QStringLiteral("42"));
  QCOMPARE(Page(program).ChosenBaudRate(), baudRate);
  // Set for both rows, but it matters just for 460800; the count of questions below shows whether
  // the box came up.
  program.boxes.answer = true;
  program.Frame().Action(Command::Apply)->trigger();
  QCOMPARE(program.boxes.questions.size(), asksFirst ? 1 : 0);

  QVERIFY(program.ReaderOpen());
  // The first two fields of the simulator's report are the settings it really runs at, for example
  // "baud=57600 protocol=binary". A mere change of the register would not show here.
  QCOMPARE(QString::fromStdString(sim.control("reader settings")).section(' ', 0, 1),
           QStringLiteral("baud=%1 protocol=binary").arg(baudRate));
  const ConnectionState& state = program.App().Connection().State();
  // The channel and the program's own connection state must have followed the reader. If one of
  // them kept the old rate or protocol, the next exchange would fail or be shown in the wrong
  // form.
  QCOMPARE(ReaderGetBaudRate(state.channel), baudRate);
  QCOMPARE(ReaderGetProtocol(state.channel), kProtocolBinary);
  QVERIFY(!state.asciiProtocol);
  QCOMPARE(Child<QLabel>(program, QStringLiteral("statusLine"))->text(),
           QStringLiteral("active: %1 Baud binary").arg(baudRate));
  // The page was filled again after the change, so slot 2 shows the code as two digits: 6 becomes
  // "06". Prefixing a zero is enough because the codes used here have one digit.
  QCOMPARE(SlotEdit(program, 2)->text(), QStringLiteral("0%1").arg(baudCode));
  // The terminal's commands get their replies over the new settings.
  program.SendLine(QStringLiteral("v"));
  // The reply arrives through the event loop some time after the line was sent, so the log is
  // polled instead of checked once.
  QTRY_VERIFY_WITH_TIMEOUT(program.Terminal().LogText().contains(QStringLiteral("Gemel 2.30")), 5000);
}

void RegisterPageTest::refusedHighBaudRateLeavesEverythingUnchanged() {
  SimulatedSetUp reader("family=gemel-2.3");
  ProgramUnderTest& program = reader.program;
  simtest::SimProcess& sim = reader.sim;
  program.ToggleConnection();
  QVERIFY(program.ReaderOpen());
  // Empties the history after the open, so that the empty string expected below means that the
  // refused Apply sent nothing at all.
  sim.control("reader history");

  Child<QSlider>(program, QStringLiteral("baudRateSlider"))->setValue(6);
  // The answer has to be set before the trigger, because the question is asked and answered while
  // Apply runs.
  program.boxes.answer = false;
  program.Frame().Action(Command::Apply)->trigger();
  QCOMPARE(program.boxes.questions.size(), 1);
  QVERIFY(program.boxes.questions.front().startsWith(QStringLiteral("High Baud Rates for USB reader devices: ")));
  // Refusing must stop before the first exchange. The page therefore gets its old rate back
  // without reading the reader again.
  QCOMPARE(sim.control("reader history"), std::string());
  QCOMPARE(sim.control("reader register get 0C"), std::string("00"));
  // The page shows the reader's own rate again.
  QCOMPARE(SlotEdit(program, 2)->text(), QStringLiteral("00"));
  QCOMPARE(Child<QLabel>(program, QStringLiteral("baudRateText"))->text(), QStringLiteral("9600 Baud"));
  QCOMPARE(Child<QSlider>(program, QStringLiteral("baudRateSlider"))->value(), 0);
  // The choice of the page and the rate of the channel are checked separately: the first could
  // return to 9600 while the channel had already been switched.
  QCOMPARE(Page(program).ChosenBaudRate(), 9600);
  QCOMPARE(ReaderGetBaudRate(program.App().Connection().State().channel), 9600);
}

void RegisterPageTest::readerWithoutApplyCommandIsReopenedWithItsNewSettings() {
  // Cardis readers answer "ox" with "?": they take the new rate at the
  // restart of the reopen, whose detection finds it.
  SimulatedSetUp reader("family=cardis-1");
  ProgramUnderTest& program = reader.program;
  program.ToggleConnection();
  QVERIFY(program.ReaderOpen());
  Child<QSlider>(program, QStringLiteral("baudRateSlider"))->setValue(1);
  program.Frame().Action(Command::Apply)->trigger();

  // Apply closes and reopens the reader here, and a failed reopen would leave the program without
  // one; the collected error texts are printed to show why.
  QVERIFY2(program.ReaderOpen(), qPrintable(program.boxes.errors.join("; ")));
  QCOMPARE(QString::fromStdString(reader.sim.control("reader settings")).section(' ', 0, 0),
           QStringLiteral("baud=19200"));
  QCOMPARE(ReaderGetBaudRate(program.App().Connection().State().channel), 19200);
  QCOMPARE(Child<QLabel>(program, QStringLiteral("statusLine"))->text(), QStringLiteral("active: 19200 Baud ASCII"));
  QCOMPARE(SlotEdit(program, 2)->text(), QStringLiteral("01"));
  // After the reopen the register tab must still come first, and the freshly read values must
  // count as unedited, so Apply is disabled.
  QCOMPARE(program.TabTexts().front(), QStringLiteral("Register"));
  QVERIFY(!ActionEnabled(program, Command::Apply));
}

void RegisterPageTest::protocolBitFollowsBitTwoAndTheRadioButtons() {
  SimulatedSetUp reader("family=polyvant-1.1");
  const ProgramUnderTest& program = reader.program;
  program.ToggleConnection();
  QVERIFY(program.ReaderOpen());
  auto* flagValue = Child<CHexEdit>(program, QStringLiteral("flagValueEdit"));
  auto* binary = Child<QRadioButton>(program, QStringLiteral("binaryRadio"));
  QCOMPARE(flagValue->text(), QStringLiteral("40"));  // "Auto Start" off
  QVERIFY(!binary->isChecked());

  // The check box, the radio buttons and the value field show the same bit, 02. The steps below
  // change it through each of the three in turn and check that the others follow.
  BitBox(program, 2)->click();
  QVERIFY(binary->isChecked());
  QCOMPARE(flagValue->text(), QStringLiteral("42"));
  Child<QRadioButton>(program, QStringLiteral("asciiRadio"))->click();
  QCOMPARE(flagValue->text(), QStringLiteral("40"));
  QVERIFY(!BitBox(program, 2)->isChecked());
  // 03 contains the bit 02, so the protocol becomes binary again, but lacks 40, so bit 7 loses its
  // check mark.
  TypeInto(flagValue, QStringLiteral("03"));
  QVERIFY(binary->isChecked());
  QVERIFY(!BitBox(program, 7)->isChecked());
}

void RegisterPageTest::setImmediatelySendsTheFocusedRegisterOrFlag() {
  SimulatedSetUp reader("family=polyvant-1.1");
  ProgramUnderTest& program = reader.program;
  simtest::SimProcess& sim = reader.sim;
  program.ToggleConnection();
  QVERIFY(program.ReaderOpen());
  // No register or flag has the focus yet, so the command has no target.
  QVERIFY(!ActionEnabled(program, Command::SetRegisterNow));

  // "Timeout Value" (immediate id 00).
  Focus(SlotEdit(program, 3));
  // The field needs the focus before the action is triggered, since the focused control decides
  // what is sent. Triggering the action from code leaves the focus where it is.
  TypeInto(SlotEdit(program, 3), QStringLiteral("20"));
  QVERIFY(ActionEnabled(program, Command::SetRegisterNow));
  sim.control("reader history");
  program.Frame().Action(Command::SetRegisterNow)->trigger();
  // "og" is followed by the immediate id 00 and the value 20. The id is not the register address,
  // which is 0F.
  QCOMPARE(LastCommand(sim), std::string("og0020"));
  QCOMPARE(sim.control("reader register get 0F"), std::string("20"));

  // The two-bit field "Rst. Recov. Time Mult." on register 13 at 30h.
  Child<QTabBar>(program, QStringLiteral("flagTabs"))->setCurrentIndex(1);
  // 30h is 10 + 20, so the boxes of bits 5 and 6 are both set. The two boxes form one field, and
  // its value is 30h shifted right by four, which is 3.
  TypeInto(Child<CHexEdit>(program, QStringLiteral("flagValueEdit")), QStringLiteral("30"));
  QCOMPARE(BitBox(program, 5)->text(), QStringLiteral("Rst. Recov. Time Mult."));
  Focus(BitBox(program, 5));
  program.Frame().Action(Command::SetRegisterNow)->trigger();
  // "of" carries the flag id 08 and the value of the whole field, 03, although just one of its two
  // boxes has the focus.
  QCOMPARE(LastCommand(sim), std::string("of0803"));
  QCOMPARE(sim.control("reader register get 13"), std::string("30"));

  // A single bit: "Noisy Environment" (07), cleared.
  Focus(BitBox(program, 4));
  program.Frame().Action(Command::SetRegisterNow)->trigger();
  QCOMPARE(LastCommand(sim), std::string("of0700"));

  // Leaving the field ends it.
  Focus(Child<CHexEdit>(program, QStringLiteral("operationModeEdit")));
  QVERIFY(!ActionEnabled(program, Command::SetRegisterNow));
}

void RegisterPageTest::factoryDefaultsWaitForApply() {
  // Both registers are moved away from their defaults, one on the first "Reg." tab and one on the
  // second, so a reset that covered the visible tab alone would be noticed.
  SimulatedSetUp reader("family=polyvant-1", {"0F 33", "1E 11"});
  ProgramUnderTest& program = reader.program;
  simtest::SimProcess& sim = reader.sim;
  program.ToggleConnection();
  QVERIFY(program.ReaderOpen());
  QCOMPARE(SlotEdit(program, 3)->text(), QStringLiteral("33"));
  sim.control("reader history");

  // Fills the page with the defaults, 0A and EB among them, and sends nothing: the history stays
  // empty and the reader keeps 33 until Apply.
  program.Frame().Action(Command::SetDefaults)->trigger();
  QCOMPARE(SlotEdit(program, 3)->text(), QStringLiteral("0A"));
  Child<QTabBar>(program, QStringLiteral("registerTabs"))->setCurrentIndex(1);
  QCOMPARE(SlotLabel(program, 7)->text(), QStringLiteral("Threshold"));
  QCOMPARE(SlotEdit(program, 7)->text(), QStringLiteral("EB"));
  QVERIFY(ActionEnabled(program, Command::Apply));
  QCOMPARE(sim.control("reader history"), std::string());
  QCOMPARE(sim.control("reader register get 0F"), std::string("33"));

  program.Frame().Action(Command::Apply)->trigger();
  QCOMPARE(sim.control("reader register get 0F"), std::string("0A"));
  QCOMPARE(sim.control("reader register get 1E"), std::string("EB"));
}

// A single digit gets a leading zero and an empty field becomes 00, but not before the focus
// leaves. Padding during input would get in the way of the second digit.
void RegisterPageTest::fieldIsPaddedWhenLeft() {
  SimulatedSetUp reader("family=gemel-2.3");
  const ProgramUnderTest& program = reader.program;
  program.ToggleConnection();
  QVERIFY(program.ReaderOpen());
  CHexEdit* edit = SlotEdit(program, 3);
  Focus(edit);
  TypeInto(edit, QStringLiteral("5"));
  Focus(SlotEdit(program, 4));
  QCOMPARE(edit->text(), QStringLiteral("05"));
  TypeInto(SlotEdit(program, 4), QString());
  Focus(Child<CHexEdit>(program, QStringLiteral("flagValueEdit")));
  QCOMPARE(SlotEdit(program, 4)->text(), QStringLiteral("00"));
  // Values() counts from 0 while the slots count from 1, so slot 4 is element 3 and slot 3 is
  // element 2.
  QCOMPARE(Page(program).Values()[3], uint8_t{0x00});
  QCOMPARE(Page(program).Values()[2], uint8_t{0x05});
}

void RegisterPageTest::settingsSectionRoundTrip() {
  SimulatedSetUp reader("family=gemel-2");
  ProgramUnderTest& program = reader.program;
  program.ToggleConnection();
  QVERIFY(program.ReaderOpen());
  settings::SettingsWriter writer;
  Page(program).WriteSettings(writer);
  const std::string& text = writer.text();
  // The keys are Register_<tab>_<slot>, both counted from 0, so Register_0_2 is slot 3 of the
  // first tab. The line ends are CR LF; a change of order, spacing or line ends breaks this
  // comparison.
  QVERIFY(text.starts_with("[Register]\r\nRegister_0_0 = 01\r\nRegister_0_1 = 00\r\nRegister_0_2 = 0A\r\n"));
  QVERIFY(text.find("Protocol_0 = 40\r\nProtocol_1 = 00\r\n") != std::string::npos);
  QVERIFY(text.ends_with("OperationMode_0 = FF\r\nOperationMode_1 = 00\r\n\r\n"));

  // A file written by hand: keys in any letter case, blanks inside values.
  const auto section = settings::SettingsSection::Find(
      "[ register ]\r\nREGISTER_2_0 = 5 A\r\nregister_0_2=3c\r\nProtocol_0 = 43\r\n", "Register");
  // Find() may give no section, so this check has to come before the dereference below. It also
  // proves that the blanks and the lower case in "[ register ]" do not prevent a match.
  QVERIFY(section);
  Page(program).LoadSettings(*section);
  // Eight slots per tab make Register_2_0 element 2 * 8 + 0 = 16, and "5 A" is read as 5A with the
  // blank dropped.
  QCOMPARE(Page(program).Values()[16], uint8_t{0x5A});
  QCOMPARE(SlotEdit(program, 3)->text(), QStringLiteral("3C"));
  // Protocol_0 = 43 contains the bit 02, so loading also moves the radio button. The loaded values
  // count as edits that still have to be applied.
  QVERIFY(Child<QRadioButton>(program, QStringLiteral("binaryRadio"))->isChecked());
  QVERIFY(ActionEnabled(program, Command::Apply));
}

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(RegisterPageTest)
#include "tst_register_page.moc"
