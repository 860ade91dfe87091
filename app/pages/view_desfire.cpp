#include "pages/view_desfire.h"

#include "connection/page_table.h"
#include "ui_view_desfire.h"

CViewDESFire::CViewDESFire(QWidget* parent)
    : CViewBase(pages::kDesfire, true, parent), m_ui(std::make_unique<Ui::CViewDESFire>()) {
  m_ui->setupUi(this);
}

CViewDESFire::~CViewDESFire() = default;
