#include "pages/view_ksw.h"

#include "connection/page_table.h"
#include "ui_view_ksw.h"

CViewKSW::CViewKSW(QWidget* parent) : CViewBase(pages::kKsw, true, parent), m_ui(std::make_unique<Ui::CViewKSW>()) {
  m_ui->setupUi(this);
}

CViewKSW::~CViewKSW() = default;
