// The hexadecimal input controls: what typing, pasting and in-place editing
// leave in the field.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidgetItem>

#include "controls/hex_combo_box.h"
#include "controls/hex_edit.h"
#include "controls/hex_text_filter.h"
#include "controls/list_ctrl_edit_sub_item.h"
#include "gui_test_support.h"

// Each test drives a real control with synthetic key events or the clipboard and compares the
// field's text, caret or recorded error boxes with the expected result. Where a slot has a partner
// ending in _data, QtTest runs it once per row and the QFETCH names must match the row columns.
// The filter is first checked as a plain function, then through the line edit, the combo box and
// the editor that the list opens for its value column. Controls are built anew in each slot, so no
// text carries over between rows.
class HexControlsTest : public QObject {
  Q_OBJECT

 private slots:
  void filterKeepsDigitsAndMovesCaret_data();
  void filterKeepsDigitsAndMovesCaret();
  void editTyping_data();
  void editTyping();
  void editKeepsEditingKeysAndLengthLimit();
  void pasteIntoEditKeepsDigitsWithCaretAtEnd();
  void comboRemovesTypedLetterAtOnce();
  void pasteLongerThanTheLimitIsRefused_data();
  void pasteLongerThanTheLimitIsRefused();
  void listEditsValueColumnAndPads();
  void listEscapeKeepsOldValue();
};

// Every row gives the input text and caret, then the expected outcome. In "12:34" with the caret
// at 5, dropping the colon leaves "1234" and moves the caret to 4. The changed flag must also be
// set when only the case differs: "ab" becomes "AB" with length and caret unaltered.
void HexControlsTest::filterKeepsDigitsAndMovesCaret_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("caret");
  QTest::addColumn<QString>("filtered");
  QTest::addColumn<int>("filteredCaret");
  QTest::addColumn<bool>("changed");
  QTest::newRow("clean") << "12AB" << 4 << "12AB" << 4 << false;
  QTest::newRow("colon") << "12:34" << 5 << "1234" << 4 << true;
  QTest::newRow("lower case") << "ab" << 2 << "AB" << 2 << true;
  QTest::newRow("caret never below 0") << "xyz1" << 1 << "1" << 0 << true;
  QTest::newRow("g is no digit") << "1G" << 2 << "1" << 1 << true;
  QTest::newRow("empty") << "" << 0 << "" << 0 << false;
}

void HexControlsTest::filterKeepsDigitsAndMovesCaret() {
  QFETCH(QString, text);
  QFETCH(int, caret);
  QFETCH(QString, filtered);
  QFETCH(int, filteredCaret);
  QFETCH(bool, changed);
  const FilteredHexText result = FilterHexText(text, caret);
  QCOMPARE(result.text, filtered);
  QCOMPARE(result.caret, filteredCaret);
  QCOMPARE(result.changed, changed);
}

// Rows hold keystrokes and the text left afterwards. In "1 2:3-x" the space, colon, dash and x
// vanish without blocking the digits that follow them, leaving "123".
void HexControlsTest::editTyping_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("shown");
  QTest::newRow("g does nothing") << "g"
                                  << "";
  QTest::newRow("b shows B") << "b"
                             << "B";
  QTest::newRow("digits and letters") << "0a9F"
                                      << "0A9F";
  QTest::newRow("punctuation dropped") << "1 2:3-x"
                                       << "123";
}

void HexControlsTest::editTyping() {
  QFETCH(QString, typed);
  QFETCH(QString, shown);
  CHexEdit edit;
  QTest::keyClicks(&edit, typed);
  QCOMPARE(edit.text(), shown);
}

void HexControlsTest::editKeepsEditingKeysAndLengthLimit() {
  CHexEdit edit;
  edit.setMaxLength(2);
  // With a limit of 2 the third key, although a valid digit, is dropped, leaving "AB".
  QTest::keyClicks(&edit, "abc");
  QCOMPARE(edit.text(), QStringLiteral("AB"));
  QTest::keyClick(&edit, Qt::Key_Backspace);
  QCOMPARE(edit.text(), QStringLiteral("A"));
  // Z is no hexadecimal digit, yet with Ctrl held it has to reach the undo handling. Undo brings
  // back the B that Backspace removed. QLineEdit::setText clears the undo history, so a control
  // that rewrote its text that way on each key would fail here.
  QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(edit.text(), QStringLiteral("AB"));
}

void HexControlsTest::pasteIntoEditKeepsDigitsWithCaretAtEnd() {
  CHexEdit edit;
  QApplication::clipboard()->setText(QStringLiteral("12:34"));
  QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
  if (edit.text().isEmpty()) QSKIP("the platform offers no clipboard");
  QCOMPARE(edit.text(), QStringLiteral("1234"));
  // The caret belongs after the last kept digit, position 4, and not at 5, the length of the
  // pasted text.
  QCOMPARE(edit.cursorPosition(), 4);
}

void HexControlsTest::comboRemovesTypedLetterAtOnce() {
  CHexComboBox combo;
  // The keys go to the combo box's inner line edit, which receives the typing. The x has to
  // disappear without disturbing the caret, or the 2 would land in the wrong place.
  QTest::keyClicks(combo.lineEdit(), "1x2");
  QCOMPARE(combo.currentText(), QStringLiteral("12"));
  QCOMPARE(combo.lineEdit()->cursorPosition(), 2);
}

// The limit applies to the text the paste would leave, counted after filtering and after removing
// the selection. "12:34" has five characters but four digits, so it fits 4, while "0x1F" still has
// three digits (0, 1, F) and exceeds 2. "AB" plus "123" makes five and is refused, yet "1234" over
// a selected "ABCD" makes four and is accepted.
void HexControlsTest::pasteLongerThanTheLimitIsRefused_data() {
  QTest::addColumn<bool>("combo");
  QTest::addColumn<QString>("before");
  QTest::addColumn<bool>("selectAll");
  QTest::addColumn<int>("limit");
  QTest::addColumn<QString>("pasted");
  QTest::addColumn<QString>("after");
  QTest::addColumn<bool>("refused");
  QTest::newRow("fits exactly") << false << "" << false << 4 << "12:34" << "1234" << false;
  QTest::newRow("one digit too many") << false << "" << false << 4 << "12345" << "" << true;
  QTest::newRow("too many with what is there") << false << "AB" << false << 4 << "123" << "AB" << true;
  QTest::newRow("replaces the selection") << false << "ABCD" << true << 4 << "1234" << "1234" << false;
  QTest::newRow("only digits count") << false << "" << false << 2 << "0x1F" << "" << true;
  QTest::newRow("combo refuses too") << true << "" << false << 2 << "123" << "" << true;
  QTest::newRow("combo takes what fits") << true << "" << false << 2 << "1-2" << "12" << false;
}

void HexControlsTest::pasteLongerThanTheLimitIsRefused() {
  QFETCH(bool, combo);
  QFETCH(QString, before);
  QFETCH(bool, selectAll);
  QFETCH(int, limit);
  QFETCH(QString, pasted);
  QFETCH(QString, after);
  QFETCH(bool, refused);
  guitest::RecordingMessageBoxes boxes;
  CHexEdit edit;
  CHexComboBox comboBox;
  // Both controls are built, but only the one the row names is used. The QLineEdit pointer lets
  // the same steps serve both.
  QLineEdit* field = combo ? comboBox.lineEdit() : &edit;
  field->setMaxLength(limit);
  field->setText(before);
  if (selectAll) field->selectAll();
  QApplication::clipboard()->setText(pasted);
  // Reading the clipboard back separates a platform without one from a refused paste, since both
  // leave the field as it was.
  if (QApplication::clipboard()->text() != pasted) QSKIP("the platform offers no clipboard");
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  const QStringList message{QStringLiteral("Input Error: ") + CHexEdit::TooLongMessage(limit)};
  QCOMPARE(field->text(), refused ? before : after);
  // Comparing the whole list demands exactly one message for a refusal and none for an accepted
  // paste. The combo box has to show the same wording as the edit.
  QCOMPARE(boxes.errors, refused ? message : QStringList{});
}

namespace {

// A list as the RC632 page shows it: register name and value.
QTreeWidgetItem* AddRow(CListCtrlEditSubItem& list, const QString& name, const QString& value) {
  // Giving the list as parent appends the row and hands its ownership to the list, so callers
  // don't delete it.
  auto* item = new QTreeWidgetItem(&list, {name, value});
  return item;
}

// The editor is found as a child widget of the list. The result is null if none was opened, so
// callers check it before use.
QLineEdit* OpenEditor(CListCtrlEditSubItem& list, QTreeWidgetItem* item) {
  list.EditValue(item);
  return list.findChild<CHexEdit*>();
}

}  // namespace

void HexControlsTest::listEditsValueColumnAndPads() {
  CListCtrlEditSubItem list;
  list.setColumnCount(2);
  QTreeWidgetItem* item = AddRow(list, QStringLiteral("TxControl"), QStringLiteral("5B"));
  list.show();
  QVERIFY(QTest::qWaitForWindowExposed(&list));
  QLineEdit* editor = OpenEditor(list, item);
  QVERIFY(editor);
  QCOMPARE(editor->text(), QStringLiteral("5B"));
  QCOMPARE(editor->maxLength(), 2);
  // Clearing first makes the single typed 5 the whole value, which Return must store padded as
  // "05".
  editor->clear();
  QTest::keyClicks(editor, "5");
  QTest::keyClick(editor, Qt::Key_Return);
  // The list stores the value once the editor has handled the key.
  QTRY_COMPARE(item->text(1), QStringLiteral("05"));
  QCOMPARE(item->text(0), QStringLiteral("TxControl"));
}

void HexControlsTest::listEscapeKeepsOldValue() {
  CListCtrlEditSubItem list;
  list.setColumnCount(2);
  QTreeWidgetItem* item = AddRow(list, QStringLiteral("TxControl"), QStringLiteral("5B"));
  list.show();
  QVERIFY(QTest::qWaitForWindowExposed(&list));
  QLineEdit* editor = OpenEditor(list, item);
  QVERIFY(editor);
  editor->clear();
  QTest::keyClicks(editor, "7");
  QTest::keyClick(editor, Qt::Key_Escape);
  // Closing may finish only in the event loop, so this waits until the item has no open editor and
  // the widget is gone. Only then does the next check also catch a value stored late, during
  // closing.
  QTRY_VERIFY(!list.isPersistentEditorOpen(item, CListCtrlEditSubItem::kValueColumn) && !list.findChild<QLineEdit*>());
  QCOMPARE(item->text(1), QStringLiteral("5B"));
}

QTEST_MAIN(HexControlsTest)
#include "tst_hex_controls.moc"
