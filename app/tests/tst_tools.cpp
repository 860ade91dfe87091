// The encryption tool and the ATR parser: opened and closed by the main
// window's commands, their controls, and the results they show.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTest>
#include <QTextBlock>

#include "core/tools/atr_parser.h"
#include "gui_test_support.h"
#include "shell/main_frame.h"
#include "register/edit_register.h"
#include "shell/reader_config_app.h"
#include "tools/atr_parser.h"
#include "tools/des_tool.h"
#include "tools/encryption_des.h"

using Command = CMainFrame::Command;

namespace {

// initTestCase() writes this same ATR into the card list; the two must stay equal for
// atrKnownCardIsNamed() to find its card.
constexpr const char* kWorkedExample = "3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 01 00 00 00 00 6A";
// 48 digits are 24 bytes, three whole DES blocks, so the tool has nothing to pad and decryption
// returns exactly this text.
constexpr const char* kPlain = "4E6F77206973207468652074696D6520666F7220616C6C20";

// Looks the widget up by object name at any depth below the parent and yields null if the name or
// the type does not fit. The tests use the result unchecked, so renaming a widget in a tool means
// renaming it here. A const page still gives widgets that can be changed.
template <typename Widget>
Widget* Child(const QWidget& parent, const char* name) {
  return parent.findChild<Widget*>(QLatin1String(name));
}

// A line of the result view: its text, its colour and whether it is bold.
struct ViewLine {
  QString text;
  QColor colour;
  bool bold = false;
};

// Turns each text block of the view into one ViewLine, so an index into the result is a line
// number in the view, counted from 0.
std::vector<ViewLine> ViewLines(const QPlainTextEdit& view) {
  std::vector<ViewLine> lines;
  for (QTextBlock block = view.document()->firstBlock(); block.isValid(); block = block.next()) {
    // The format of the first fragment stands for the whole line. An empty line has no fragment to
    // ask, so its block format is used instead. Text without a foreground brush reads as black.
    const QTextCharFormat format = block.begin().atEnd() ? block.charFormat() : block.begin().fragment().charFormat();
    lines.push_back({block.text(), format.foreground().color(), format.fontWeight() == QFont::Bold});
  }
  return lines;
}

// Delivers the event straight to the widget, so the padding runs without a real focus change or an
// active window. sendEvent() returns after the event was handled, which is why the event may live
// on the stack and the callers can compare the text at once.
void LoseFocus(QWidget* field) {
  QFocusEvent focusOut(QEvent::FocusOut);
  QApplication::sendEvent(field, &focusOut);
}

}  // namespace

// Runs the two tool windows inside a complete program. initTestCase() prepares the card list
// before the first program exists, then init() and cleanup() give each test function or data row a
// new program, so histories, check marks and field texts do not carry over.
class ToolsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void commandsShowAndHideTheTools_data();
  void commandsShowAndHideTheTools();
  void encryptionToolIsPlacedBelowTheEditRegisterWindow();
  void atrResultHasTheParsersLinesInColour();
  void atrKnownCardIsNamed();
  void atrFieldTakesDigitsAndBlanks();
  void enterInTheAtrFieldParses();
  void longAtrFieldIsParsed();
  void desPageStartsAsSpecified();
  void cbcModeEnablesTheInitVector();
  void fieldsArePaddedWhenTheyLoseTheFocus();
  void keyStrengthFollowsTheKey();
  void startEncryptsAndDecryptsBack();
  void startKeepsHistories();

 private:
  // The file is deleted together with this object, so it is a member and stays for the whole run
  // instead of being local to initTestCase().
  QTemporaryFile m_list;
  std::unique_ptr<guitest::ProgramUnderTest> m_program;
};

void ToolsTest::initTestCase() {
  // The known-card list is read once per run: ours, not the machine's.
  QVERIFY(m_list.open());
  m_list.write("3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 01 00 00 00 00 6A\n"
               "\tTest card with a contactless reader\n");
  // The program opens the list by its name, so the text must have left this object's buffer before
  // that.
  m_list.flush();
  qputenv("TAGWRIGHT_ATR_LIST", QFile::encodeName(m_list.fileName()));
}

// The tools work without a reader, so the program just gets a device path and no simulator is
// started.
void ToolsTest::init() {
  m_program = std::make_unique<guitest::ProgramUnderTest>(std::vector<std::string>{"/dev/pts/tagwright-missing"});
}

void ToolsTest::cleanup() { m_program.reset(); }

void ToolsTest::commandsShowAndHideTheTools_data() {
  // The command travels through the table as an int and is cast back in the test.
  QTest::addColumn<int>("command");
  QTest::newRow("Encryption Tool") << static_cast<int>(Command::EncryptionTool);
  QTest::newRow("ATR Parser") << static_cast<int>(Command::AtrParser);
}

void ToolsTest::commandsShowAndHideTheTools() {
  QFETCH(int, command);
  const auto which = static_cast<Command>(command);
  // The two tools have different classes; the casts give both branches of the conditional the
  // common type QWidget*.
  QWidget* window = which == Command::EncryptionTool ? static_cast<QWidget*>(&m_program->App().DesTool())
                                                     : static_cast<QWidget*>(&m_program->App().AtrParser());
  QAction* action = m_program->Frame().Action(which);
  QVERIFY(action->isEnabled());
  QVERIFY(!window->isVisible());
  QVERIFY(!action->isChecked());
  action->trigger();
  QVERIFY(window->isVisible());
  QVERIFY(action->isChecked());
  action->trigger();
  QVERIFY(!window->isVisible());
  QVERIFY(!action->isChecked());
  // Closed by its own frame, the check mark goes as well.
  window->show();
  // The window was shown directly, not through the action, so the mark has to follow the window's
  // visibility and not merely the clicks.
  QVERIFY(action->isChecked());
  window->close();
  QVERIFY(!action->isChecked());
}

void ToolsTest::encryptionToolIsPlacedBelowTheEditRegisterWindow() {
  const QRect frame = m_program->Frame().frameGeometry();
  const QRect editRegister = m_program->App().EditRegister().frameGeometry();
  const QRect tool = m_program->App().DesTool().frameGeometry();
  // Left plus width is the first column outside the frame; QRect::right() would be one less. With
  // left 100 and width 500 the tool starts at 600, while right() is 599.
  QCOMPARE(tool.left(), frame.left() + frame.width());
  // The tool's top lies one edit-register height below the main frame's top, which leaves room for
  // that window above it.
  QCOMPARE(tool.top(), frame.top() + editRegister.height());
}

void ToolsTest::atrResultHasTheParsersLinesInColour() {
  CATRParser& parser = m_program->App().AtrParser();
  parser.ParseAtr(QStringLiteral("3B 80 01 00"));
  QVERIFY(parser.isVisible());
  const auto* view = Child<QPlainTextEdit>(parser, "resultView");
  QVERIFY(view->isReadOnly());
  const std::vector<ViewLine> lines = ViewLines(*view);
  // The texts are taken from the parser itself, so this loop checks that the view passes them on
  // unchanged and in order, while the lines below pin down wording and colours.
  const atr::Result expected = atr::ParseAtr("3B 80 01 00");
  // No known card for this ATR: the heading alone follows.
  QCOMPARE(lines.size(), expected.size() + 2);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    QCOMPARE(lines[i].text, QString::fromStdString(expected[i].text));
  }
  QCOMPARE(lines[0].colour, guitest::kGreen);
  QVERIFY(lines[0].bold);
  // The ATR is shown without the blanks it was given with.
  QCOMPARE(lines[1].text, QStringLiteral("3B800100"));
  QCOMPARE(lines[1].colour, guitest::kGrey);
  QCOMPARE(lines[4].text, QStringLiteral("TS\t3Bh\tDirect Convention"));
  QCOMPARE(lines[4].colour, guitest::kBlack);
  QVERIFY(!lines[4].bold);
  // Found by its start because its position depends on how many lines the interface bytes before
  // it produce.
  const auto tck = std::find_if(lines.begin(), lines.end(), [](const ViewLine& l) { return l.text.startsWith("TCK"); });
  QVERIFY(tck != lines.end());
  // The check byte is the XOR of the bytes from T0 up to the one before it: 80 xor 01 is 81, so
  // the 00 given here is wrong.
  QCOMPARE(tck->text, QStringLiteral("TCK\t00h\tERROR (TCK not correct)"));
  QCOMPARE(tck->colour, guitest::kRed);
  QCOMPARE(lines.back().text, QStringLiteral("Known cards"));
  QCOMPARE(lines.back().colour, guitest::kGreen);
}

void ToolsTest::atrKnownCardIsNamed() {
  CATRParser& parser = m_program->App().AtrParser();
  parser.ParseAtr(QString::fromLatin1(kWorkedExample));
  const std::vector<ViewLine> lines = ViewLines(*Child<QPlainTextEdit>(parser, "resultView"));
  // The size is unsigned, so with fewer lines the subtractions below would wrap round to huge
  // indexes.
  QVERIFY(lines.size() >= 4);
  // Counted from the end: the parser's last line, an empty line, the heading and the card's name,
  // which keeps the tab it has in the list file.
  QCOMPARE(lines[lines.size() - 4].text, QStringLiteral("Default\tT = 0"));
  QVERIFY(lines[lines.size() - 3].text.isEmpty());
  QCOMPARE(lines[lines.size() - 2].text, QStringLiteral("Known cards"));
  QCOMPARE(lines.back().text, QStringLiteral("\tTest card with a contactless reader"));
  QCOMPARE(lines.back().colour, guitest::kBlack);
  const auto history = std::find_if(lines.begin(), lines.end(), [](const ViewLine& l) { return l.text.startsWith("K\t"); });
  QVERIFY(history != lines.end());
  // T0 is 8F, and its low digit F announces 15 historical bytes. These are the 30 digits shown;
  // the final 6A is the check byte and does not belong to them.
  QCOMPARE(history->text, QStringLiteral("K\t804F0CA00000030603000100000000h"));
}

void ToolsTest::atrFieldTakesDigitsAndBlanks() {
  CATRParser& parser = m_program->App().AtrParser();
  auto* field = Child<QLineEdit>(parser, "atrField");
  // Typed as single key events so that the field's handling of input is exercised: letters become
  // capitals, x and the colon are dropped, and the blank stays where it was typed.
  QTest::keyClicks(field, QStringLiteral("3b x8f:00"));
  QCOMPARE(field->text(), QStringLiteral("3B 8F00"));
}

void ToolsTest::enterInTheAtrFieldParses() {
  CATRParser& parser = m_program->App().AtrParser();
  auto* field = Child<QLineEdit>(parser, "atrField");
  QTest::keyClicks(field, QStringLiteral("3B 00"));
  QTest::keyClick(field, Qt::Key_Return);
  const std::vector<ViewLine> lines = ViewLines(*Child<QPlainTextEdit>(parser, "resultView"));
  // Makes sure that the line indexed next exists.
  QVERIFY(lines.size() > 4);
  QCOMPARE(lines[1].text, QStringLiteral("3B00"));
}

// Ten thousand digits: parsed, the result in the view, the window alive.
void ToolsTest::longAtrFieldIsParsed() {
  CATRParser& parser = m_program->App().AtrParser();
  QString digits;
  // As T0 or a TD byte, F1 announces four more interface bytes, the last of them another TD. The
  // chain therefore goes on until the digits run out, which makes the parser work through the
  // whole length.
  for (int i = 0; i < 5000; ++i) digits += QStringLiteral("F1");
  Child<QLineEdit>(parser, "atrField")->setText(QStringLiteral("3B") + digits);
  Child<QPushButton>(parser, "parseButton")->click();
  const std::vector<ViewLine> lines = ViewLines(*Child<QPlainTextEdit>(parser, "resultView"));
  QVERIFY(lines.size() > 1000);
  // The 2 digits of 3B and 5000 times 2 digits: nothing was cut off.
  QCOMPARE(lines[1].text.size(), 10002);
}

void ToolsTest::desPageStartsAsSpecified() {
  CDESTool& tool = m_program->App().DesTool();
  QCOMPARE(tool.windowTitle(), QStringLiteral("Encryption Tool"));
  const CEncryptionDES& page = tool.DesPage();
  auto* key = Child<QComboBox>(page, "keyBox");
  QCOMPARE(Child<QComboBox>(page, "ivBox")->currentText(), QStringLiteral("0000000000000000"));
  QCOMPARE(key->currentText(), QStringLiteral("0000000000000000"));
  QCOMPARE(key->count(), 1);
  // The list's one entry has 32 digits while the edit line shows 16, so the text at the start is
  // set separately and is not the entry.
  QCOMPARE(key->itemText(0).size(), 32);
  // 32 digits are a double-length key of two 8-byte halves, each with its own strength label; the
  // IV is one block of 16 digits.
  QCOMPARE(key->lineEdit()->maxLength(), 32);
  QCOMPARE(Child<QComboBox>(page, "ivBox")->lineEdit()->maxLength(), 16);
  QCOMPARE(Child<QComboBox>(page, "dataBox")->currentText(), QStringLiteral("0000000000000000"));
  QCOMPARE(Child<QLabel>(page, "strengthLeft")->text(), QStringLiteral("WEAK"));
  // A key of 16 digits has no right half to judge.
  QCOMPARE(Child<QLabel>(page, "strengthRight")->text(), QStringLiteral("N/A"));
  QVERIFY(Child<QCheckBox>(page, "cbcMode")->isChecked());
  QVERIFY(!Child<QCheckBox>(page, "desfireMode")->isChecked());
  QCOMPARE(Child<QComboBox>(page, "encryptionMode")->currentText(), QStringLiteral("Encryption"));
  QCOMPARE(Child<QComboBox>(page, "encryptionMode")->count(), 2);
  QCOMPARE(Child<QPushButton>(tool, "startButton")->toolTip(),
           QStringLiteral("Starts the selected algorithm with selected encryption method."));
}

void ToolsTest::cbcModeEnablesTheInitVector() {
  const CEncryptionDES& page = m_program->App().DesTool().DesPage();
  auto* cbc = Child<QCheckBox>(page, "cbcMode");
  auto* iv = Child<QComboBox>(page, "ivBox");
  QVERIFY(iv->isEnabled());
  cbc->click();
  QVERIFY(!iv->isEnabled());
  cbc->click();
  QVERIFY(iv->isEnabled());
}

void ToolsTest::fieldsArePaddedWhenTheyLoseTheFocus() {
  const CEncryptionDES& page = m_program->App().DesTool().DesPage();
  auto* iv = Child<QComboBox>(page, "ivBox");
  auto* key = Child<QComboBox>(page, "keyBox");
  auto* data = Child<QComboBox>(page, "dataBox");
  iv->setEditText(QStringLiteral("12"));
  LoseFocus(iv);
  QCOMPARE(iv->currentText(), QStringLiteral("0000000000000012"));
  // Key and IV are filled with zeros in front. These 20 digits exceed one half, so 12 zeros bring
  // them to 32.
  key->setEditText(QStringLiteral("0123456789ABCDEF0123"));
  LoseFocus(key);
  QCOMPARE(key->currentText(), QStringLiteral("0000000000000123456789ABCDEF0123"));
  // Data is filled behind instead, up to the next whole block: 18 digits get 14 zeros and become
  // 32.
  data->setEditText(QStringLiteral("0123456789ABCDEF01"));
  LoseFocus(data);
  QCOMPARE(data->currentText(), QStringLiteral("0123456789ABCDEF0100000000000000"));
  // Emptied data still becomes one block of zeros, so there is something to encrypt.
  data->setEditText(QString());
  LoseFocus(data);
  QCOMPARE(data->currentText(), QStringLiteral("0000000000000000"));
}

void ToolsTest::keyStrengthFollowsTheKey() {
  const CEncryptionDES& page = m_program->App().DesTool().DesPage();
  auto* key = Child<QComboBox>(page, "keyBox");
  // The halves are judged separately. The right one, 01FE repeated, is one of DES's known
  // semi-weak keys.
  key->setEditText(QStringLiteral("0123456789ABCDEF01FE01FE01FE01FE"));
  LoseFocus(key);
  QCOMPARE(Child<QLabel>(page, "strengthLeft")->text(), QStringLiteral("GOOD"));
  QCOMPARE(Child<QLabel>(page, "strengthRight")->text(), QStringLiteral("SEMI WEAK"));
  // Going back to a single-length key also checks that the right label does not keep its earlier
  // verdict.
  key->setEditText(QStringLiteral("0101010101010101"));
  LoseFocus(key);
  QCOMPARE(Child<QLabel>(page, "strengthLeft")->text(), QStringLiteral("WEAK"));
  QCOMPARE(Child<QLabel>(page, "strengthRight")->text(), QStringLiteral("N/A"));
}

// FIPS PUB 81's CBC example, and back.
void ToolsTest::startEncryptsAndDecryptsBack() {
  CDESTool& tool = m_program->App().DesTool();
  const CEncryptionDES& page = tool.DesPage();
  // The fields are set without a focus change, so Start has to work on the text as it stands.
  Child<QComboBox>(page, "keyBox")->setEditText(QStringLiteral("0123456789ABCDEF"));
  Child<QComboBox>(page, "ivBox")->setEditText(QStringLiteral("1234567890ABCDEF"));
  Child<QComboBox>(page, "dataBox")->setEditText(QString::fromLatin1(kPlain));
  auto* result = Child<QLineEdit>(tool, "resultField");
  QVERIFY(result->isReadOnly());
  Child<QPushButton>(tool, "startButton")->click();
  QCOMPARE(result->text(), QStringLiteral("E5C7CDDE872BF27C43E934008C389C0F683788499A7C05F6"));
  Child<QComboBox>(page, "encryptionMode")->setCurrentText(QStringLiteral("Decryption"));
  // The ciphertext has to be copied before the click, which replaces the result. Key and IV stay
  // as they were, since decryption needs the same ones.
  Child<QComboBox>(page, "dataBox")->setEditText(result->text());
  Child<QPushButton>(tool, "startButton")->click();
  QCOMPARE(result->text(), QString::fromLatin1(kPlain));
  // Without CBC the IV has no effect: the codebook result of the first block.
  Child<QCheckBox>(page, "cbcMode")->click();
  // The mode is still Decryption from the step before and must be set back.
  Child<QComboBox>(page, "encryptionMode")->setCurrentText(QStringLiteral("Encryption"));
  Child<QComboBox>(page, "dataBox")->setEditText(QStringLiteral("4E6F772069732074"));
  Child<QPushButton>(tool, "startButton")->click();
  QCOMPARE(result->text(), QStringLiteral("3FA40E8A984D4815"));
}

void ToolsTest::startKeepsHistories() {
  CDESTool& tool = m_program->App().DesTool();
  const CEncryptionDES& page = tool.DesPage();
  auto* data = Child<QComboBox>(page, "dataBox");
  auto* key = Child<QComboBox>(page, "keyBox");
  // The list goes from 11 to 22, 11 and then to 11, 22: the latest value comes first, and a
  // repeated one moves up instead of appearing twice.
  for (const char* value : {"11", "22", "11"}) {
    data->setEditText(QString::fromLatin1(value));
    Child<QPushButton>(tool, "startButton")->click();
  }
  QCOMPARE(data->count(), 2);
  // The entries are stored padded although the field never lost the focus, so Start pads them
  // itself.
  QCOMPARE(data->itemText(0), QStringLiteral("1100000000000000"));
  QCOMPARE(data->itemText(1), QStringLiteral("2200000000000000"));
  QCOMPARE(data->currentText(), QStringLiteral("1100000000000000"));
  // The zero key joined the preset key, on top.
  QCOMPARE(key->count(), 2);
  QCOMPARE(key->itemText(0), QStringLiteral("0000000000000000"));
  QCOMPARE(Child<QLineEdit>(tool, "resultField")->text().size(), 16);
}

QTEST_MAIN(ToolsTest)
#include "tst_tools.moc"
