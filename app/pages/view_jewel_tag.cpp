#include "pages/view_jewel_tag.h"

#include "connection/page_table.h"
#include "ui_view_jewel_tag.h"

CViewJewelTag::CViewJewelTag(QWidget* parent)
    : CViewBase(pages::kJewel, false, parent), m_ui(std::make_unique<Ui::CViewJewelTag>()) {
  m_ui->setupUi(this);
}

CViewJewelTag::~CViewJewelTag() = default;
