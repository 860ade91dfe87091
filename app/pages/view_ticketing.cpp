#include "pages/view_ticketing.h"

#include <array>

#include "connection/page_table.h"
#include "pages/page_controls.h"
#include "settings/card_key_settings.h"
#include "settings/page_section.h"
#include "ui_view_ticketing.h"

namespace {

using settings::EntryKind;

constexpr std::string_view kSectionName = "Ticketing";

constexpr std::array<settings::SectionEntry, 8> kSection = {{
    {EntryKind::Text, "Sector", "sector"},
    {EntryKind::Text, "KeyType", "keyType"},
    {EntryKind::Text, "Key", "key"},
    {EntryKind::Text, "Block", "block"},
    {EntryKind::Text, "ValueBlockData", "value"},
    {EntryKind::Text, "Value", "incDecValue"},
    {EntryKind::Text, "Destination", "destinationBlock"},
    settings::kEmptyLine,
}};

constexpr int kKeyTypeLimit = 2;
constexpr int kKeyLimit = 12;

}  // namespace

CViewTicketing::CViewTicketing(QWidget* parent)
    : CViewBase(pages::kTicketing, true, parent), m_ui(std::make_unique<Ui::CViewTicketing>()) {
  m_ui->setupUi(this);
  m_ui->key->addItems(cardkeys::KeyListItems());
  LimitEditText(*m_ui->keyType, kKeyTypeLimit);
  LimitEditText(*m_ui->key, kKeyLimit);
  SetDefaults();
}

CViewTicketing::~CViewTicketing() = default;

void CViewTicketing::SetDefaults() {
  m_ui->sector->setText(QStringLiteral("01"));
  SelectFirstItem(*m_ui->keyType);
  SelectFirstItem(*m_ui->key);
  m_ui->block->setText(QStringLiteral("00"));
  m_ui->value->setText(QStringLiteral("00000000"));
  m_ui->incDecValue->setText(QStringLiteral("00000001"));
  m_ui->destinationBlock->setText(QStringLiteral("00"));
}

void CViewTicketing::WriteSettings(settings::SettingsWriter& writer) const {
  settings::WritePageSection(writer, kSectionName, kSection, *this);
}

void CViewTicketing::LoadSettings(const settings::SettingsSection& section) {
  settings::LoadPageSection(section, kSection, *this);
}
