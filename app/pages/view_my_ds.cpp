#include "pages/view_my_ds.h"

#include <QCheckBox>
#include <QComboBox>
#include <array>

#include "connection/page_table.h"
#include "settings/page_section.h"
#include "ui_view_my_ds.h"

namespace {

using settings::EntryKind;

constexpr std::string_view kSectionName = "MyD-S";

constexpr std::array<settings::SectionEntry, 8> kSection = {{
    {EntryKind::Text, "UID", "uid"},
    {EntryKind::Check, "AdressedMode", "addressedMode"},
    {EntryKind::Check, "useMAC", "useMac"},
    {EntryKind::Text, "AuthData", "authData"},
    {EntryKind::Index, "Command", "command"},
    {EntryKind::Text, "Page", "block"},
    {EntryKind::Text, "Data", "data"},
    settings::kEmptyLine,
}};

// What the Data field holds for each command of the list, with and
// without a MAC.
struct DataHelp {
  const char* withMac;
  const char* withoutMac;
};

constexpr DataHelp kDataHelp[] = {
    {"Data: None ... Only for ISO14443", "Data: None ... Only for ISO14443"},
    {"Data: None", "Data: None"},
    {"Data: data(4)", "Data: data(4) + access(2)"},
    {"Data: data(4)", "Data: data(4) + access(2)"},
    {"Data: data(8)", "Data: data(8) + access(2)"},
    {"Data: data(8)", "Data: data(8) + access(2)"},
    {"Data: address(1) + data(1) ... Only for ISO15693", "Data: address(1) + data(1) ... Only for ISO15693"},
};

constexpr int kReadCommand = 1;

}  // namespace

CViewMyDS::CViewMyDS(QWidget* parent) : CViewBase(pages::kMyDS, true, parent), m_ui(std::make_unique<Ui::CViewMyDS>()) {
  m_ui->setupUi(this);
  // The UID addresses an ISO 15693 card; it is used only in addressed mode.
  connect(m_ui->addressedMode, &QCheckBox::toggled, m_ui->uid, &QWidget::setEnabled);
  connect(m_ui->command, &QComboBox::currentIndexChanged, this, &CViewMyDS::ShowDataHelp);
  connect(m_ui->useMac, &QCheckBox::toggled, this, &CViewMyDS::ShowDataHelp);
  SetDefaults();
}

CViewMyDS::~CViewMyDS() = default;

void CViewMyDS::SetDefaults() {
  m_ui->uid->clear();
  m_ui->addressedMode->setChecked(false);
  m_ui->authData->setText(QStringLiteral("040003000000000000000000"));
  m_ui->command->setCurrentIndex(kReadCommand);
  m_ui->block->setText(QStringLiteral("2000"));
  m_ui->useMac->setChecked(false);
  m_ui->data->clear();
  ShowDataHelp();
}

void CViewMyDS::ShowDataHelp() {
  const int command = m_ui->command->currentIndex();
  if (command < 0 || command >= static_cast<int>(std::size(kDataHelp))) {
    m_ui->dataHelp->clear();
    return;
  }
  const DataHelp& help = kDataHelp[command];
  m_ui->dataHelp->setText(QString::fromLatin1(m_ui->useMac->isChecked() ? help.withMac : help.withoutMac));
}

void CViewMyDS::WriteSettings(settings::SettingsWriter& writer) const {
  settings::WritePageSection(writer, kSectionName, kSection, *this);
}

void CViewMyDS::LoadSettings(const settings::SettingsSection& section) {
  settings::LoadPageSection(section, kSection, *this);
}
