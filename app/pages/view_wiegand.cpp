#include "pages/view_wiegand.h"

#include <QComboBox>
#include <array>

#include "connection/page_table.h"
#include "pages/page_controls.h"
#include "settings/card_key_settings.h"
#include "settings/page_section.h"
#include "ui_view_wiegand.h"

namespace {

using settings::EntryKind;

constexpr std::string_view kSectionName = "Wiegand";

constexpr std::array<settings::SectionEntry, 19> kSection = {{
    {EntryKind::Index, "Operation", "operation"},
    {EntryKind::Index, "Version", "version"},
    {EntryKind::Check, "UserActive", "userActive"},
    {EntryKind::Check, "AdminActive", "adminActive"},
    {EntryKind::Text, "UserKey", "userKey"},
    {EntryKind::Index, "UserKeyType", "userKeyType"},
    {EntryKind::Text, "UserSector", "userSector"},
    {EntryKind::Text, "UserPage", "userPage"},
    {EntryKind::Text, "UserBits", "userBits"},
    {EntryKind::Text, "UserStart", "userStart"},
    {EntryKind::Index, "Beep", "beep"},
    {EntryKind::Index, "Mode", "mode"},
    {EntryKind::Text, "AdminKey", "adminKey"},
    {EntryKind::Index, "AdminKeyType", "adminKeyType"},
    {EntryKind::Text, "AdminSector", "adminSector"},
    {EntryKind::Text, "LoginSector", "loginSector"},
    {EntryKind::Text, "LoginKeyType", "loginKeyType"},
    {EntryKind::Text, "LoginKey", "loginKey"},
    settings::kEmptyLine,
}};

constexpr int kKeyTypeLimit = 2;
constexpr int kKeyLimit = 12;
constexpr int kUpdateSettings = 2;
// The output mode exists from card version 01 on.
constexpr int kVersionWithMode = 1;

}  // namespace

CViewWiegand::CViewWiegand(QWidget* parent)
    : CViewBase(pages::kWiegand, true, parent), m_ui(std::make_unique<Ui::CViewWiegand>()) {
  m_ui->setupUi(this);
  m_ui->loginKey->addItems(cardkeys::KeyListItems());
  LimitEditText(*m_ui->loginKeyType, kKeyTypeLimit);
  LimitEditText(*m_ui->loginKey, kKeyLimit);
  connect(m_ui->version, &QComboBox::currentIndexChanged, this,
          [this](int version) { m_ui->mode->setEnabled(version == kVersionWithMode); });
  SetDefaults();
}

CViewWiegand::~CViewWiegand() = default;

void CViewWiegand::SetDefaults() {
  m_ui->loginSector->setText(QStringLiteral("01"));
  SelectFirstItem(*m_ui->loginKeyType);
  SelectFirstItem(*m_ui->loginKey);
  m_ui->operation->setCurrentIndex(kUpdateSettings);
  m_ui->version->setCurrentIndex(0);
  m_ui->userActive->setChecked(true);
  m_ui->userKey->setText(cardkeys::WiegandKey());
  m_ui->userKeyType->setCurrentIndex(0);
  m_ui->userSector->setText(QStringLiteral("00"));
  m_ui->userPage->setText(QStringLiteral("00"));
  m_ui->userBits->setText(QStringLiteral("28"));
  m_ui->userStart->setText(QStringLiteral("00"));
  m_ui->beep->setCurrentIndex(0);
  m_ui->mode->setCurrentIndex(0);
  m_ui->adminActive->setChecked(true);
  m_ui->adminKey->setText(cardkeys::WiegandKey());
  m_ui->adminKeyType->setCurrentIndex(0);
  m_ui->adminSector->setText(QStringLiteral("01"));
}

void CViewWiegand::WriteSettings(settings::SettingsWriter& writer) const {
  settings::WritePageSection(writer, kSectionName, kSection, *this);
}

void CViewWiegand::LoadSettings(const settings::SettingsSection& section) {
  settings::LoadPageSection(section, kSection, *this);
}
