/*
 * Puts the DES page on a tabbed sheet and, on Start, writes what that page's Run returns into the
 * result field. With another tab in front, Start leaves the field as it is.
 */
#include "tools/des_tool.h"

#include "tools/encryption_des.h"
#include "ui_des_tool.h"

namespace {

constexpr int kDesPageIndex = 0;

}  // namespace

CDESTool::CDESTool(QWidget* parent) : QWidget(parent, Qt::Tool), m_ui(std::make_unique<Ui::CDESTool>()) {
  m_ui->setupUi(this);
  // Qt's parent ownership deletes the page with the sheet, hence the plain pointer.
  m_desPage = new CEncryptionDES(m_ui->sheet);
  m_ui->sheet->addTab(m_desPage, m_desPage->windowTitle());
  m_ui->sheet->setCurrentIndex(kDesPageIndex);
  connect(m_ui->startButton, &QPushButton::clicked, this, &CDESTool::Start);
}

CDESTool::~CDESTool() = default;

void CDESTool::Start() {
  if (m_ui->sheet->currentIndex() == kDesPageIndex) m_ui->resultField->setText(m_desPage->Run());
}

void CDESTool::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  emit visibilityChanged(true);
}

void CDESTool::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  emit visibilityChanged(false);
}
