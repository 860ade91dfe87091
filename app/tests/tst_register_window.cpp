// The edit register window: following the register page's focused slot,
// the conductance scale of the "Modulation" registers, the limits of the
// decimal edit, "Default", and its state with no reader open.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "controls/hex_edit.h"
#include "gui_test_support.h"
#include "register/edit_register.h"
#include "register/view_register.h"
#include "shell/main_frame.h"
#include "shell/reader_config_app.h"
#include "shell/reader_config_view.h"
#include "sim_process.h"

using guitest::ProgramUnderTest;

namespace {

// Takes the parent as an argument because these tests search two places, the edit window and the
// register page. An unknown name ends the run through qFatal.
template <typename Widget>
Widget* Child(const QWidget& parent, const QString& name) {
  auto* widget = parent.findChild<Widget*>(name);
  if (!widget) qFatal("no widget %s", qPrintable(name));
  return widget;
}

CEditRegister& Window(const ProgramUnderTest& program) { return program.App().EditRegister(); }
CHexEdit* HexEdit(const ProgramUnderTest& program) { return Child<CHexEdit>(Window(program), "hexEdit"); }
QLineEdit* DecimalEdit(const ProgramUnderTest& program) { return Child<QLineEdit>(Window(program), "decimalEdit"); }
QString Label(const ProgramUnderTest& program) { return Child<QLabel>(Window(program), "registerLabel")->text(); }

CHexEdit* SlotEdit(const ProgramUnderTest& program, int slot) {
  return Child<CHexEdit>(program.View().RegisterPage(), QStringLiteral("slotEdit%1").arg(slot));
}

// Two top-level windows are in play, the main window and the edit window, so the one that holds
// the widget is activated first; a widget in an inactive window does not report the focus.
void Focus(QWidget* widget) {
  QWidget* window = widget->window();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  widget->setFocus(Qt::TabFocusReason);
  QTRY_VERIFY_WITH_TIMEOUT(widget->hasFocus(), 2000);
}

// The text arrives key by key, so the linked controls also see the values in between: "300" passes
// through 3 and 30.
void TypeInto(QLineEdit* edit, const QString& text) {
  edit->clear();
  QTest::keyClicks(edit, text);
}

}  // namespace

// The cases share one reader and one program and depend on their declaration order: the first
// needs a program that has not opened the reader yet, and the last destroys the shared program.
class EditRegisterWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();

  void disabledWithoutReader();
  void followsTheRegisterPage();
  void focusedSlotBecomesTheTarget();
  void modulationStepsThroughTheConductanceScale();
  void hexEditKeepsModulationOnTheScale();
  void decimalEditIsLimitedTo255();
  void defaultButtonShowsTheFactoryDefault();
  void registerTabWithoutRegistersClearsTheWindow();

 private:
  // One reader and one program for every case: opening takes a while.
  std::unique_ptr<simtest::SimProcess> m_sim;
  // Opened and closed by the cases themselves. Edits on the page are not applied to the reader,
  // but they stay visible to later cases for as long as the connection lasts.
  std::unique_ptr<ProgramUnderTest> m_program;
};

void EditRegisterWindowTest::initTestCase() {
  m_sim = std::make_unique<simtest::SimProcess>(
      std::vector<std::string>{"--reader", "family=polyvant-1,auto-start=off"});
  m_program = std::make_unique<ProgramUnderTest>(std::vector<std::string>{m_sim->port()});
}

// The program goes before the simulator it talks to. The last case has already released the
// program when the full set has run, and resetting an empty pointer does nothing.
void EditRegisterWindowTest::cleanupTestCase() {
  m_program.reset();
  m_sim.reset();
}

// Every case but the first starts with the reader open on "Reg. 1".
void EditRegisterWindowTest::init() {
  // Opening the reader here would destroy the very state which that case checks.
  if (QTest::currentTestFunction() == QByteArray("disabledWithoutReader")) return;
  // A case may have closed the reader, as followsTheRegisterPage() does at its end. The reopen
  // reads the registers anew; otherwise values edited by earlier cases remain, so a case that
  // expects a factory value must run before one that changes it.
  if (!m_program->ReaderOpen()) m_program->ToggleConnection();
  QVERIFY2(m_program->ReaderOpen(), qPrintable(m_program->boxes.errors.join("; ")));
  Child<QTabBar>(m_program->View().RegisterPage(), "registerTabs")->setCurrentIndex(0);
  Focus(SlotEdit(*m_program, 1));
}

void EditRegisterWindowTest::disabledWithoutReader() {
  const ProgramUnderTest& program = *m_program;
  QVERIFY(!program.ReaderOpen());
  for (const char* name : {"hexEdit", "decimalEdit", "stepUpButton", "stepDownButton", "valueSlider", "defaultButton"}) {
    QVERIFY2(!Child<QWidget>(Window(program), name)->isEnabled(), name);
  }
  QVERIFY(!Window(program).isVisible());
  // With no target register a text set from code is dropped too, so the field stays empty.
  HexEdit(program)->setText(QStringLiteral("12"));
  QCOMPARE(HexEdit(program)->text(), QString());
  QCOMPARE(Label(program), QStringLiteral("Register"));
  QCOMPARE(Child<QLabel>(Window(program), "descriptionLabel")->text(), QStringLiteral("Description"));
}

void EditRegisterWindowTest::followsTheRegisterPage() {
  const ProgramUnderTest& program = *m_program;
  QCOMPARE(Window(program).windowTitle(), QStringLiteral("Edit Register"));
  QVERIFY(Window(program).isVisible());
  // Placed at start-up to the right of the main window, tops aligned.
  const QRect frame = program.Frame().frameGeometry();
  QCOMPARE(Window(program).frameGeometry().topLeft(), QPoint(frame.left() + frame.width(), frame.top()));
  QVERIFY(HexEdit(program)->isEnabled());
  QCOMPARE(Label(program), QStringLiteral("Station ID (0Ah)"));
  QCOMPARE(HexEdit(program)->text(), QStringLiteral("01"));
  QCOMPARE(DecimalEdit(program)->text(), QStringLiteral("1"));
  QVERIFY(Child<QLabel>(Window(program), "descriptionLabel")->text().endsWith(QStringLiteral(" Default value is 01h.")));

  auto* tabs = program.View().findChild<QTabWidget*>(QStringLiteral("tabControl"));
  // The window belongs to the register tab: it hides when another tab comes to the front and
  // returns with the tab, without the reader being closed.
  tabs->setCurrentIndex(1);
  QVERIFY(!Window(program).isVisible());
  tabs->setCurrentIndex(0);
  QVERIFY(Window(program).isVisible());

  m_program->ToggleConnection();
  QVERIFY(!program.ReaderOpen());
  QVERIFY(!HexEdit(program)->isEnabled());
  QCOMPARE(Label(program), QStringLiteral("Register"));
  QVERIFY(!Window(program).isVisible());
}

void EditRegisterWindowTest::focusedSlotBecomesTheTarget() {
  const ProgramUnderTest& program = *m_program;
  Focus(SlotEdit(program, 3));
  QCOMPARE(Label(program), QStringLiteral("Timeout Value (0Fh)"));
  // Still the reader's own value, 0Ah = 10, because the case before closed the connection and
  // init() opened it again.
  QCOMPARE(HexEdit(program)->text(), QStringLiteral("0A"));
  QCOMPARE(Child<QSlider>(Window(program), "valueSlider")->value(), 10);

  // Both directions: the window writes the slot, the slot moves the window.
  TypeInto(DecimalEdit(program), QStringLiteral("32"));
  QCOMPARE(HexEdit(program)->text(), QStringLiteral("20"));
  QCOMPARE(SlotEdit(program, 3)->text(), QStringLiteral("20"));
  QVERIFY(program.Frame().Action(CMainFrame::Command::Apply)->isEnabled());
  // The slot is written while the window still has it as its target, so 1F appears there as 31 in
  // the decimal field and on the slider.
  TypeInto(SlotEdit(program, 3), QStringLiteral("1F"));
  QCOMPARE(HexEdit(program)->text(), QStringLiteral("1F"));
  QCOMPARE(DecimalEdit(program)->text(), QStringLiteral("31"));
  QCOMPARE(Child<QSlider>(Window(program), "valueSlider")->value(), 31);
}

void EditRegisterWindowTest::modulationStepsThroughTheConductanceScale() {
  const ProgramUnderTest& program = *m_program;
  Child<QTabBar>(program.View().RegisterPage(), "registerTabs")->setCurrentIndex(1);
  Focus(SlotEdit(program, 6));
  QCOMPARE(Label(program), QStringLiteral("Modulation (1Dh)"));
  QCOMPARE(HexEdit(program)->text(), QStringLiteral("05"));
  auto* slider = Child<QSlider>(Window(program), "valueSlider");
  // The scale has 60 positions, 0 to 59, each standing for a register value. Position and value
  // are different numbers here, unlike on the plain scale.
  QCOMPARE(slider->maximum(), 59);

  // One step from 05 leads to 04, and two steps back lead over 05 to 13h = 19. The neighbours on
  // the scale are not neighbours in number, so adding or subtracting one would give wrong values.
  Child<QToolButton>(Window(program), "stepUpButton")->click();
  QCOMPARE(HexEdit(program)->text(), QStringLiteral("04"));
  QCOMPARE(SlotEdit(program, 6)->text(), QStringLiteral("04"));
  Child<QToolButton>(Window(program), "stepDownButton")->click();
  Child<QToolButton>(Window(program), "stepDownButton")->click();
  QCOMPARE(HexEdit(program)->text(), QStringLiteral("13"));
  QCOMPARE(DecimalEdit(program)->text(), QStringLiteral("19"));
  // The ends of the scale are 3F at position 0 and 01 at position 59.
  slider->setValue(0);
  QCOMPARE(HexEdit(program)->text(), QStringLiteral("3F"));
  slider->setValue(59);
  QCOMPARE(HexEdit(program)->text(), QStringLiteral("01"));

  // Back to a register on the plain scale: 0 to 255 again.
  Focus(SlotEdit(program, 7));
  // The range must be restored when the target changes, or the slider would stop at 59. Here a
  // step up simply adds one: EB becomes EC.
  QCOMPARE(slider->maximum(), 255);
  Child<QToolButton>(Window(program), "stepUpButton")->click();
  QCOMPARE(HexEdit(program)->text(), QStringLiteral("EC"));
}

void EditRegisterWindowTest::hexEditKeepsModulationOnTheScale() {
  const ProgramUnderTest& program = *m_program;
  Child<QTabBar>(program.View().RegisterPage(), "registerTabs")->setCurrentIndex(1);
  Focus(SlotEdit(program, 6));
  // 40 is not kept for a modulation register: the field is rewritten to 3F, position 0, and the
  // slot receives the corrected value.
  TypeInto(HexEdit(program), QStringLiteral("40"));
  QCOMPARE(HexEdit(program)->text(), QStringLiteral("3F"));
  QCOMPARE(Child<QSlider>(Window(program), "valueSlider")->value(), 0);
  QCOMPARE(SlotEdit(program, 6)->text(), QStringLiteral("3F"));
  // 00 is accepted as typed and not replaced by another value, unlike 40 above.
  TypeInto(HexEdit(program), QStringLiteral("00"));
  QCOMPARE(HexEdit(program)->text(), QStringLiteral("00"));
  TypeInto(HexEdit(program), QStringLiteral("21"));
  QCOMPARE(Child<QSlider>(Window(program), "valueSlider")->value(), 55);
}

void EditRegisterWindowTest::decimalEditIsLimitedTo255() {
  const ProgramUnderTest& program = *m_program;
  Focus(SlotEdit(program, 3));
  // The third digit would make 300, so the field is set to the limit 255 = FF, and the other
  // fields follow.
  TypeInto(DecimalEdit(program), QStringLiteral("300"));
  QCOMPARE(DecimalEdit(program)->text(), QStringLiteral("255"));
  QCOMPARE(HexEdit(program)->text(), QStringLiteral("FF"));
  QCOMPARE(SlotEdit(program, 3)->text(), QStringLiteral("FF"));
  // The letter is refused and the digit after it still counts, which leaves 7.
  TypeInto(DecimalEdit(program), QStringLiteral("x7"));
  QCOMPARE(DecimalEdit(program)->text(), QStringLiteral("7"));
}

void EditRegisterWindowTest::defaultButtonShowsTheFactoryDefault() {
  const ProgramUnderTest& program = *m_program;
  Child<QTabBar>(program.View().RegisterPage(), "registerTabs")->setCurrentIndex(1);
  Focus(SlotEdit(program, 7));
  QCOMPARE(Label(program), QStringLiteral("Threshold (1Eh)"));
  // Moves the register away from its default first, so that the button has something to change.
  TypeInto(HexEdit(program), QStringLiteral("11"));
  QCOMPARE(SlotEdit(program, 7)->text(), QStringLiteral("11"));
  Child<QPushButton>(Window(program), "defaultButton")->click();
  QCOMPARE(HexEdit(program)->text(), QStringLiteral("EB"));
  QCOMPARE(SlotEdit(program, 7)->text(), QStringLiteral("EB"));
}

void EditRegisterWindowTest::registerTabWithoutRegistersClearsTheWindow() {
  // Every "Reg." tab of Polyvant 1 has registers; Gemel 2.0 has none on
  // "Reg. 3". One program at a time.
  m_program.reset();
  simtest::SimProcess gemel({"--reader", "family=gemel-2.0,auto-start=off"});
  // Declared after its simulator, so it is destroyed first when the case ends.
  ProgramUnderTest second({gemel.port()});
  second.ToggleConnection();
  QVERIFY(second.ReaderOpen());
  Focus(SlotEdit(second, 1));
  Child<QTabBar>(second.View().RegisterPage(), "registerTabs")->setCurrentIndex(2);
  QVERIFY(!HexEdit(second)->isEnabled());
  QCOMPARE(Label(second), QStringLiteral("Register"));
  // The slot fields of "Reg. 3" are disabled, so the focus left them; the
  // next field clicked takes the window over again.
  Child<QTabBar>(second.View().RegisterPage(), "registerTabs")->setCurrentIndex(0);
  // Returning to a tab with registers is not enough to choose a target; the window waits until a
  // slot field receives the focus.
  QVERIFY(!HexEdit(second)->isEnabled());
  Focus(SlotEdit(second, 1));
  QVERIFY(HexEdit(second)->isEnabled());
  QCOMPARE(Label(second), QStringLiteral("Station ID (0Ah)"));
}

QTEST_MAIN(EditRegisterWindowTest)
#include "tst_register_window.moc"
