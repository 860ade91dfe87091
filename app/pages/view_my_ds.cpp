#include "pages/view_my_ds.h"

#include "connection/page_table.h"
#include "ui_view_my_ds.h"

CViewMyDS::CViewMyDS(QWidget* parent) : CViewBase(pages::kMyDS, true, parent), m_ui(std::make_unique<Ui::CViewMyDS>()) {
  m_ui->setupUi(this);
}

CViewMyDS::~CViewMyDS() = default;
