#include "shell/title_width.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace {

// Room for the icon and the minimise, maximise and close buttons that
// window managers put beside the title.
constexpr int kTitleBarButtons = 140;

}  // namespace

int TitleWidth(const QWidget& window) {
  // Title bars commonly use a bold face of the application font.
  QFont font = QApplication::font("QWorkspaceTitleBar");
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(window.windowTitle()) + kTitleBarButtons;
}

void FitWindowToTitle(QWidget& window) { window.setMinimumWidth(std::max(window.minimumWidth(), TitleWidth(window))); }

void FitMessageBoxToTitle(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  grid->addItem(new QSpacerItem(TitleWidth(box), 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(),
                0, 1, grid->columnCount());
}
