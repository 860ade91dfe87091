#include "controls/hex_combo_box.h"

#include <QLineEdit>

#include "controls/hex_text_filter.h"

CHexComboBox::CHexComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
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
