// Draws each device-list entry with its description in grey beside the
// name; the entry's text stays the device name that is opened.
#pragma once

#include <QStyledItemDelegate>

class CDeviceListDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  // The item role that holds the description.
  static constexpr int kDescriptionRole = Qt::UserRole + 1;

  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
