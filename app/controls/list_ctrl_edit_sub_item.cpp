/*
 * Lets the value column of a tree widget be edited in place. A double-click leads to EditValue,
 * which opens the delegate's CHexEdit, and the delegate writes the padded text back to the model
 * when editing ends.
 */
#include "controls/list_ctrl_edit_sub_item.h"

#include <QMouseEvent>
#include <QStyledItemDelegate>

#include "core/hex/hex_convert.h"
#include "controls/hex_edit.h"

namespace {

// Edits the value column with a CHexEdit; an edited value is padded with
// zeros on the left to two digits when it is stored.
class HexValueDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* editor = new CHexEdit(parent);
    editor->setMaxLength(CListCtrlEditSubItem::kValueWidth);
    return editor;
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    // The cast relies on createEditor, which makes nothing but CHexEdit. A single digit such as
    // "7" is stored as "07".
    const std::string text = static_cast<CHexEdit*>(editor)->text().toStdString();
    model->setData(index, QString::fromStdString(PadLeftWithZeros(text, CListCtrlEditSubItem::kValueWidth)));
  }
};

}  // namespace

CListCtrlEditSubItem::CListCtrlEditSubItem(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  // Turns off the view's own ways to start editing, so the editor opens through EditValue.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setItemDelegateForColumn(kValueColumn, new HexValueDelegate(this));
}

void CListCtrlEditSubItem::EditValue(QTreeWidgetItem* item) {
  if (!item) return;
  // Tree items are not editable by default, and editItem would not open an editor without this
  // flag. It covers the whole row, but only the value column is opened.
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  editItem(item, kValueColumn);
}

// itemAt gives null below the last row, which EditValue ignores.
void CListCtrlEditSubItem::mouseDoubleClickEvent(QMouseEvent* event) { EditValue(itemAt(event->position().toPoint())); }
