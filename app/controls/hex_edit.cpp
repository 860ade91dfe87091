#include "controls/hex_edit.h"

#include <QKeyEvent>

#include "controls/hex_text_filter.h"

namespace {

bool IsHexDigit(QChar c) {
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

void CHexEdit::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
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

void CHexEdit::FilterText() {
  const FilteredHexText filtered = FilterHexText(text(), cursorPosition(), m_blanksAllowed);
  if (!filtered.changed) return;
  setText(filtered.text);
  setCursorPosition(filtered.caret);
}
