#include "pcsc/view_7x40_rc632.h"

#include "connection/page_table.h"
#include "ui_view_7x40_rc632.h"

CView7x40RC632::CView7x40RC632(QWidget* parent)
    : CViewBase(pages::kRc632, false, parent), m_ui(std::make_unique<Ui::CView7x40RC632>()) {
  m_ui->setupUi(this);
}

CView7x40RC632::~CView7x40RC632() = default;
