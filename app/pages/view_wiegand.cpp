#include "pages/view_wiegand.h"

#include "connection/page_table.h"
#include "ui_view_wiegand.h"

CViewWiegand::CViewWiegand(QWidget* parent)
    : CViewBase(pages::kWiegand, true, parent), m_ui(std::make_unique<Ui::CViewWiegand>()) {
  m_ui->setupUi(this);
}

CViewWiegand::~CViewWiegand() = default;
