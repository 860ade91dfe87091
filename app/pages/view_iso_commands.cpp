#include "pages/view_iso_commands.h"

#include <array>

#include "connection/page_table.h"
#include "settings/page_section.h"
#include "ui_view_iso_commands.h"

namespace {

using settings::EntryKind;

constexpr std::string_view kSectionName = "ISOCommands";

constexpr std::array<settings::SectionEntry, 1> kSection = {{
    settings::kEmptyLine,
}};

}  // namespace

CViewIsoCommands::CViewIsoCommands(QWidget* parent)
    : CViewBase(pages::kIsoCommands, true, parent), m_ui(std::make_unique<Ui::CViewIsoCommands>()) {
  m_ui->setupUi(this);
}

CViewIsoCommands::~CViewIsoCommands() = default;

void CViewIsoCommands::WriteSettings(settings::SettingsWriter& writer) const {
  settings::WritePageSection(writer, kSectionName, kSection, *this);
}

void CViewIsoCommands::LoadSettings(const settings::SettingsSection& section) {
  settings::LoadPageSection(section, kSection, *this);
}
