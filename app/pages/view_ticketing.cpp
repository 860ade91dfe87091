#include "pages/view_ticketing.h"

#include "connection/page_table.h"
#include "ui_view_ticketing.h"

CViewTicketing::CViewTicketing(QWidget* parent)
    : CViewBase(pages::kTicketing, true, parent), m_ui(std::make_unique<Ui::CViewTicketing>()) {
  m_ui->setupUi(this);
}

CViewTicketing::~CViewTicketing() = default;
