#include "pages/view_jewel_tag.h"

#include <array>

#include "connection/page_table.h"
#include "settings/page_section.h"
#include "ui_view_jewel_tag.h"

namespace {

using settings::EntryKind;

constexpr std::string_view kSectionName = "JewelTag";

constexpr std::array<settings::SectionEntry, 4> kSection = {{
    {EntryKind::Text, "UID", "uid"},
    {EntryKind::Text, "Add", "address"},
    {EntryKind::Text, "Data", "data"},
    settings::kEmptyLine,
}};

}  // namespace

CViewJewelTag::CViewJewelTag(QWidget* parent)
    : CViewBase(pages::kJewel, false, parent), m_ui(std::make_unique<Ui::CViewJewelTag>()) {
  m_ui->setupUi(this);
  SetDefaults();
}

CViewJewelTag::~CViewJewelTag() = default;

void CViewJewelTag::SetDefaults() {
  m_ui->uid->clear();
  m_ui->address->setText(QStringLiteral("08"));
  m_ui->data->clear();
}

void CViewJewelTag::WriteSettings(settings::SettingsWriter& writer) const {
  settings::WritePageSection(writer, kSectionName, kSection, *this);
}

void CViewJewelTag::LoadSettings(const settings::SettingsSection& section) {
  settings::LoadPageSection(section, kSection, *this);
}
