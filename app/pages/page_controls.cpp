#include "pages/page_controls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

void SelectFirstItem(QComboBox& list) {
  const bool empty = list.count() == 0;
  list.setCurrentIndex(empty ? -1 : 0);
  // An editable list may show typed text while its first entry is selected.
  if (list.isEditable()) list.setEditText(empty ? QString() : list.itemText(0));
}

void LimitEditText(QComboBox& list, int maxLength) { list.lineEdit()->setMaxLength(maxLength); }

void FitHexDigits(QLineEdit& field, int digits) {
  QStyleOptionFrame option;
  option.initFrom(&field);
  const QMargins margins = field.textMargins();
  const int text = field.fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('D')));
  // QLineEdit's own inner margin: two pixels on each side plus the cursor.
  const QSize content(text + margins.left() + margins.right() + 6, field.sizeHint().height());
  field.setMinimumWidth(field.style()->sizeFromContents(QStyle::CT_LineEdit, &option, content, &field).width());
}
