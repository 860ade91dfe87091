#include "pages/page_controls.h"

#include <QComboBox>
#include <QLineEdit>

void SelectFirstItem(QComboBox& list) {
  const bool empty = list.count() == 0;
  list.setCurrentIndex(empty ? -1 : 0);
  // An editable list may show typed text while its first entry is selected.
  if (list.isEditable()) list.setEditText(empty ? QString() : list.itemText(0));
}

void LimitEditText(QComboBox& list, int maxLength) { list.lineEdit()->setMaxLength(maxLength); }
