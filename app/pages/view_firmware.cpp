#include "pages/view_firmware.h"

#include "connection/page_table.h"
#include "ui_view_firmware.h"

CViewFirmware::CViewFirmware(QWidget* parent)
    : CViewBase(pages::kFirmware, true, parent), m_ui(std::make_unique<Ui::CViewFirmware>()) {
  m_ui->setupUi(this);
}

CViewFirmware::~CViewFirmware() = default;
