// A report list whose second column holds two-digit hexadecimal values that
// can be edited in place: a double-click on a row opens a hexadecimal editor
// on its value; the first column (the label) never changes.
#pragma once

#include <QTreeWidget>

class CListCtrlEditSubItem : public QTreeWidget {
  Q_OBJECT

 public:
  static constexpr int kValueColumn = 1;
  static constexpr int kValueWidth = 2;

  explicit CListCtrlEditSubItem(QWidget* parent = nullptr);

  // Opens the editor on the value of `item`.
  void EditValue(QTreeWidgetItem* item);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};
