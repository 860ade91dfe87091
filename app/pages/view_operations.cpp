#include "pages/view_operations.h"

#include "connection/page_table.h"
#include "ui_view_operations.h"

CViewOperations::CViewOperations(QWidget* parent)
    : CViewBase(pages::kOperations, true, parent), m_ui(std::make_unique<Ui::CViewOperations>()) {
  m_ui->setupUi(this);
}

CViewOperations::~CViewOperations() = default;
