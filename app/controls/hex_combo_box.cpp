#include "controls/hex_combo_box.h"

#include <QLineEdit>

#include "controls/hex_edit.h"
#include "controls/hex_text_filter.h"

CHexComboBox::CHexComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  // The edit part is a hexadecimal edit, so a paste that does not fit is
  // refused as in every other hexadecimal field.
  setLineEdit(new CHexEdit(this));
  setInsertPolicy(QComboBox::NoInsert);
  connect(lineEdit(), &QLineEdit::textEdited, this, &CHexComboBox::FilterText);
}

void CHexComboBox::FilterText() {
  QLineEdit* edit = lineEdit();
  const FilteredHexText filtered = FilterHexText(edit->text(), edit->cursorPosition());
  if (!filtered.changed) return;
  edit->setText(filtered.text);
  edit->setCursorPosition(filtered.caret);
}
