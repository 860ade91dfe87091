#include "pages/view_firmware.h"

#include <array>

#include "connection/page_table.h"
#include "settings/page_section.h"
#include "ui_view_firmware.h"

namespace {

using settings::EntryKind;

constexpr std::string_view kSectionName = "Firmware";

constexpr std::array<settings::SectionEntry, 3> kSection = {{
    {EntryKind::Check, "WriteProgramMemory", "writeProgramMemory"},
    {EntryKind::Check, "WriteEEPROM", "writeEeprom"},
    settings::kEmptyLine,
}};

}  // namespace

CViewFirmware::CViewFirmware(QWidget* parent)
    : CViewBase(pages::kFirmware, true, parent), m_ui(std::make_unique<Ui::CViewFirmware>()) {
  m_ui->setupUi(this);
  SetDefaults();
}

CViewFirmware::~CViewFirmware() = default;

void CViewFirmware::SetDefaults() {
  m_ui->writeProgramMemory->setChecked(true);
  m_ui->writeEeprom->setChecked(true);
}

void CViewFirmware::WriteSettings(settings::SettingsWriter& writer) const {
  settings::WritePageSection(writer, kSectionName, kSection, *this);
}

void CViewFirmware::LoadSettings(const settings::SettingsSection& section) {
  settings::LoadPageSection(section, kSection, *this);
}
