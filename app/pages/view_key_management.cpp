#include "pages/view_key_management.h"

#include <array>

#include "connection/page_table.h"
#include "pages/page_controls.h"
#include "settings/page_section.h"
#include "ui_view_key_management.h"

namespace {

using settings::EntryKind;

constexpr std::string_view kSectionName = "KeyManagement";

constexpr std::array<settings::SectionEntry, 12> kSection = {{
    {EntryKind::Index, "LoginKeyType", "loginKeyType"},
    {EntryKind::Index, "KeyType", "keyType"},
    {EntryKind::Text, "LoginKeyIndex", "loginKeyIndex"},
    {EntryKind::Text, "LoginKey", "loginKey"},
    {EntryKind::Text, "KeyData", "keyData"},
    {EntryKind::Text, "UserData", "userData"},
    {EntryKind::Index, "mydKeyType", "mydKeyType"},
    {EntryKind::Text, "ChangeKeyTypeIndex", "changeKeyIndex"},
    {EntryKind::Index, "NewKeyType", "newKeyType"},
    {EntryKind::Text, "AccessRightsIndex", "accessRightsIndex"},
    {EntryKind::Text, "AccessRightsData", "accessRightsData"},
    settings::kEmptyLine,
}};

constexpr int kLoginKeyLimit = 32;
// The key and user data limits of a my-d S key, the managed type of the
// defaults.
constexpr int kKeyLimit = 32;
constexpr int kUserDataLimit = 12;

}  // namespace

CViewKeyManagement::CViewKeyManagement(QWidget* parent)
    : CViewBase(pages::kKeyManagement, false, parent), m_ui(std::make_unique<Ui::CViewKeyManagement>()) {
  m_ui->setupUi(this);
  LimitEditText(*m_ui->loginKey, kLoginKeyLimit);
  SetDefaults();
}

CViewKeyManagement::~CViewKeyManagement() = default;

void CViewKeyManagement::SetDefaults() {
  m_ui->keyData->setMaxLength(kKeyLimit);
  m_ui->userData->setMaxLength(kUserDataLimit);
  m_ui->loginKeyIndex->setText(QStringLiteral("00"));
  m_ui->loginKeyType->setCurrentIndex(0);
  SelectFirstItem(*m_ui->loginKey);
  m_ui->keyType->setCurrentIndex(0);
  m_ui->keyData->setText(QString(kKeyLimit, QLatin1Char('0')));
  m_ui->userData->setText(QString(kUserDataLimit, QLatin1Char('0')));
  m_ui->mydKeyType->setCurrentIndex(0);
  m_ui->userDataHelp->setText(QStringLiteral("User Data: UserPart(1) + ProjectID(3) + SectorID(1) + KeyType(1)"));
  m_ui->changeKeyIndex->setText(QStringLiteral("00"));
  m_ui->newKeyType->setCurrentIndex(0);
  m_ui->accessRightsIndex->setText(QStringLiteral("00"));
  m_ui->accessRightsData->setText(QStringLiteral("0000"));
}

void CViewKeyManagement::WriteSettings(settings::SettingsWriter& writer) const {
  settings::WritePageSection(writer, kSectionName, kSection, *this);
}

void CViewKeyManagement::LoadSettings(const settings::SettingsSection& section) {
  settings::LoadPageSection(section, kSection, *this);
}
