/*
 * Adjusts edit fields and combo boxes in place. The padding functions compute a new text from the
 * field's Latin-1 text and pass it to one helper, which writes it back only if it differs, so a
 * field that is already padded keeps its cursor, selection and undo history.
 */
#include "pages/page_controls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include "core/cards/mifare_fields.h"
#include "core/hex/hex_convert.h"

void SelectFirstItem(QComboBox& list) {
  const bool empty = list.count() == 0;
  list.setCurrentIndex(empty ? -1 : 0);
  // An editable list may show typed text while its first entry is selected.
  if (list.isEditable()) list.setEditText(empty ? QString() : list.itemText(0));
}

// The list must be editable, because lineEdit() is null otherwise.
void LimitEditText(QComboBox& list, int maxLength) { list.lineEdit()->setMaxLength(maxLength); }

void FitHexDigits(QLineEdit& field, int digits) {
  QStyleOptionFrame option;
  option.initFrom(&field);
  const QMargins margins = field.textMargins();
  // Measured as a row of `digits` letters D in the font of this moment, so a later font change
  // needs another call.
  const int text = field.fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('D')));
  // QLineEdit's own inner margin: two pixels on each side plus the cursor.
  const QSize content(text + margins.left() + margins.right() + 6, field.sizeHint().height());
  field.setMinimumWidth(field.style()->sizeFromContents(QStyle::CT_LineEdit, &option, content, &field).width());
}

namespace {

void ReplaceIfChanged(QLineEdit& field, const std::string& text) {
  const QString replaced = QString::fromStdString(text);
  if (replaced != field.text()) field.setText(replaced);
}

}  // namespace

void PadField(QLineEdit& field, int width) {
  ReplaceIfChanged(field, PadLeftWithZeros(Latin1(field.text()), static_cast<std::size_t>(width)));
}

void PadFieldUnlessEmpty(QLineEdit& field, int width) {
  if (!field.text().isEmpty()) PadField(field, width);
}

void PadKeyField(QLineEdit& field) { ReplaceIfChanged(field, cards::PadKeyField(Latin1(field.text()))); }
