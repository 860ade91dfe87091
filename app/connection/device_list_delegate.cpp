/*
 * Paints the normal list entry, then its description right-aligned in the space left beside the
 * name. sizeHint asks for extra width from the same text and gap, so that both fit when the view
 * grants it.
 */
#include "connection/device_list_delegate.h"

#include <QPainter>

namespace {

// Room between the name and its description.
constexpr int kGap = 12;

}  // namespace

void CDeviceListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  QStyledItemDelegate::paint(painter, option, index);
  const QString description = index.data(kDescriptionRole).toString();
  if (description.isEmpty()) return;
  const int nameWidth = option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
  // In a row 300 wide with a name of 60, the area starts at 60 + 24 = 84 and ends 6 before the
  // right edge, leaving 210. Longer descriptions are elided to that width.
  QRect area = option.rect.adjusted(nameWidth + 2 * kGap, 0, -kGap / 2, 0);
  if (area.width() <= 0) return;
  // The pen colour must not carry over to whatever the view paints next.
  painter->save();
  const bool selected = option.state & QStyle::State_Selected;
  painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
  painter->drawText(area, Qt::AlignRight | Qt::AlignVCenter,
                    option.fontMetrics.elidedText(description, Qt::ElideRight, area.width()));
  painter->restore();
}

QSize CDeviceListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  const QString description = index.data(kDescriptionRole).toString();
  if (!description.isEmpty()) size.rwidth() += 2 * kGap + option.fontMetrics.horizontalAdvance(description);
  return size;
}
