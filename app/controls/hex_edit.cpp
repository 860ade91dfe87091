/*
 * Guards every way text enters the field. Key presses are checked one character at a time, while
 * Ctrl+V, the context menu and drops meet in InsertIfFits, which filters the text before it
 * measures it. FilterText runs after user edits and cleans up what reached the field by another
 * route. All of them honour the blanks setting.
 */
#include "controls/hex_edit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

#include "controls/hex_text_filter.h"
#include "shell/message_boxes.h"

namespace {

bool IsHexDigit(QChar c) {
  // isDigit also accepts decimal digits of other scripts, so the range check limits it to ASCII.
  return c.isDigit() ? c.unicode() < 0x80 : (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F'));
}

// Editing keys with a control character of their own: select all, copy,
// backspace, paste, cut, redo and undo.
bool IsEditingKey(const QKeyEvent* event) {
  if (event->key() == Qt::Key_Backspace) return true;
  if (!(event->modifiers() & Qt::ControlModifier)) return false;
  switch (event->key()) {
    case Qt::Key_A:
    case Qt::Key_C:
    case Qt::Key_V:
    case Qt::Key_X:
    case Qt::Key_Y:
    case Qt::Key_Z:
      return true;
    default:
      return false;
  }
}

// Keys the surrounding window acts on (default button, focus change, cancel).
bool IsDialogKey(const QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
      return true;
    default:
      return false;
  }
}

}  // namespace

CHexEdit::CHexEdit(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textEdited, this, &CHexEdit::FilterText);
}

QString CHexEdit::TooLongMessage(int limit) {
  return QStringLiteral("Data too long! This field takes at most %1 characters.").arg(limit);
}

void CHexEdit::keyPressEvent(QKeyEvent* event) {
  // Must come before the editing keys: Ctrl+V is among them and would otherwise reach the base
  // class, which cuts a long paste at the limit.
  if (event->matches(QKeySequence::Paste)) {
    PasteClipboard();
    event->accept();
    return;
  }
  const QString text = event->text();
  // Keys without text, such as the arrows, go to the base class. Backspace, Ctrl+C, Return and the
  // like can carry a control character as text and would be dropped below without these two
  // checks.
  if (text.isEmpty() || IsEditingKey(event) || IsDialogKey(event)) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (text.size() == 1 && (IsHexDigit(text.at(0)) || (m_blanksAllowed && text.at(0) == QLatin1Char(' ')))) {
    insert(text.toUpper());
    return;
  }
  // Any other character is dropped.
  event->accept();
}

// The menu's Paste goes the same way as Ctrl+V.
void CHexEdit::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  if (QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
    // The standard action is already connected to the base class's paste; leaving that in place
    // would paste twice, once without the length check.
    disconnect(paste, &QAction::triggered, nullptr, nullptr);
    connect(paste, &QAction::triggered, this, &CHexEdit::PasteClipboard);
  }
  // The caller owns the menu and popup returns at once, so the menu deletes itself when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void CHexEdit::dropEvent(QDropEvent* event) {
  if (isReadOnly() || !event->mimeData()->hasText()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  setFocus();
  InsertIfFits(event->mimeData()->text());
}

void CHexEdit::PasteClipboard() {
  if (!isReadOnly()) InsertIfFits(QApplication::clipboard()->text());
}

void CHexEdit::InsertIfFits(const QString& text) {
  const QString digits = FilterHexText(text, 0, m_blanksAllowed).text;
  // The selection is about to be replaced, so it does not count. With a limit of 8, six characters
  // and two of them selected, 4 remain: "12 34" gives four digits and fits, a fifth digit would be
  // refused.
  const qsizetype kept = this->text().size() - selectedText().size();
  if (kept + digits.size() > maxLength()) {
    Boxes().ErrorWithCaption(QStringLiteral("Input Error"), TooLongMessage(maxLength()));
    return;
  }
  insert(digits);
}

void CHexEdit::FilterText() {
  const FilteredHexText filtered = FilterHexText(text(), cursorPosition(), m_blanksAllowed);
  if (!filtered.changed) return;
  setText(filtered.text);
  // setText puts the caret at the end, so the position is restored afterwards. setText does not
  // emit textEdited, so this slot is not entered again.
  setCursorPosition(filtered.caret);
}
