#include "pages/view_key_management.h"

#include "connection/page_table.h"
#include "ui_view_key_management.h"

CViewKeyManagement::CViewKeyManagement(QWidget* parent)
    : CViewBase(pages::kKeyManagement, false, parent), m_ui(std::make_unique<Ui::CViewKeyManagement>()) {
  m_ui->setupUi(this);
}

CViewKeyManagement::~CViewKeyManagement() = default;
