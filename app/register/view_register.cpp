#include "register/view_register.h"

#include "connection/page_table.h"
#include "ui_view_register.h"

CViewRegister::CViewRegister(QWidget* parent)
    : CViewBase(pages::kRegister, true, parent), m_ui(std::make_unique<Ui::CViewRegister>()) {
  m_ui->setupUi(this);
}

CViewRegister::~CViewRegister() = default;
