#include "pages/view_iso_commands.h"

#include "connection/page_table.h"
#include "ui_view_iso_commands.h"

CViewIsoCommands::CViewIsoCommands(QWidget* parent)
    : CViewBase(pages::kIsoCommands, true, parent), m_ui(std::make_unique<Ui::CViewIsoCommands>()) {
  m_ui->setupUi(this);
}

CViewIsoCommands::~CViewIsoCommands() = default;
