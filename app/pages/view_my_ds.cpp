/*
 * Sends my-d S commands built from the page's fields. Authenticate selects the card first unless
 * addressed mode is on, then sends "as"; SendCommand collects the fields into one structure and
 * sends "z". Both leave the layout of the data to the functions in cards::myds and do not read the
 * reply to their final command. The command list and the MAC check box together choose the help
 * text for the data field, and fields are completed when they lose focus.
 */
#include "pages/view_my_ds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>
#include <array>

#include "connection/page_table.h"
#include "core/cards/my_ds.h"
#include "pages/focus_loss.h"
#include "pages/page_controls.h"
#include "pages/page_exchange.h"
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

// Indexed by the position in the command list, so the rows must keep the list's order. Row 1 is
// the read command, which takes no data; rows 2 to 5 need two access bytes as well when no MAC is
// used.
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

constexpr int kUidWidth = 16;
constexpr int kBlockWidth = 2;
// Times the reply to "select" is waited for again before authenticating.
constexpr int kSelectRetries = 10;


}  // namespace

CViewMyDS::CViewMyDS(QWidget* parent) : CViewBase(pages::kMyDS, true, parent), m_ui(std::make_unique<Ui::CViewMyDS>()) {
  m_ui->setupUi(this);
  // The UID addresses an ISO 15693 card; it is used only in addressed mode.
  connect(m_ui->addressedMode, &QCheckBox::toggled, m_ui->uid, &QWidget::setEnabled);
  connect(m_ui->command, &QComboBox::currentIndexChanged, this, &CViewMyDS::ShowDataHelp);
  connect(m_ui->useMac, &QCheckBox::toggled, this, &CViewMyDS::ShowDataHelp);
  connect(m_ui->authenticate, &QAbstractButton::clicked, this, &CViewMyDS::Authenticate);
  connect(m_ui->send, &QAbstractButton::clicked, this, &CViewMyDS::SendCommand);
  PadFieldsOnFocusLoss();
  SetDefaults();
}

// Defaulted here because deleting the Ui object needs its complete type, which the header lacks.
CViewMyDS::~CViewMyDS() = default;

void CViewMyDS::SetDefaults() {
  m_ui->uid->clear();
  m_ui->addressedMode->setChecked(false);
  m_ui->authData->setText(QStringLiteral("040003000000000000000000"));
  m_ui->command->setCurrentIndex(kReadCommand);
  m_ui->block->setText(QStringLiteral("2000"));
  m_ui->useMac->setChecked(false);
  m_ui->data->clear();
  // Called directly because the signals stay silent when the command and the check box already
  // have their default values.
  ShowDataHelp();
}

void CViewMyDS::ShowDataHelp() {
  const int command = m_ui->command->currentIndex();
  // The index is -1 when no command is chosen. An index outside the table clears the help instead
  // of reading past it.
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

void CViewMyDS::PadFieldsOnFocusLoss() {
  WhenFocusLeaves(m_ui->authData, [this] {
    if (m_ui->authData->text().isEmpty()) {
      m_ui->authData->setText(FromLatin1(cards::myds::kDefaultAuthenticationData));
    }
    PadField(*m_ui->authData, static_cast<int>(cards::myds::kAuthenticationDataLength));
  });
  WhenFocusLeaves(m_ui->data, [this] {
    // Two digits make a byte, so an odd count gets a zero at the end: "ABC" becomes "ABC0". An
    // empty field stays empty.
    if (m_ui->data->text().size() % 2 != 0) m_ui->data->setText(m_ui->data->text() + QLatin1Char('0'));
  });
  WhenFocusLeaves(m_ui->uid, [this] { PadFieldUnlessEmpty(*m_ui->uid, kUidWidth); });
  WhenFocusLeaves(m_ui->block, [this] { PadField(*m_ui->block, kBlockWidth); });
}

void CViewMyDS::Authenticate() {
  const PageExchange exchange;
  const bool addressed = m_ui->addressedMode->isChecked();
  if (!addressed) {
    // The card must answer the select before it can authenticate.
    PageReply reply = exchange.Execute("select", {});
    // The select is sent once; the loop only reads again, up to ten times, and stops at the first
    // reply that is not empty.
    for (int retry = 0; reply.Empty() && retry < kSelectRetries; ++retry) reply = exchange.ReadResponse();
  }
  exchange.Send("as", cards::myds::AuthenticationData(addressed, Latin1(m_ui->authData->text()), exchange.Ascii()));
}

void CViewMyDS::SendCommand() {
  const PageExchange exchange;
  cards::myds::CommandFields fields;
  fields.addressed = m_ui->addressedMode->isChecked();
  fields.mac = m_ui->useMac->isChecked();
  fields.uid = Latin1(m_ui->uid->text());
  // No selection gives -1, which max turns into command 0. The cast takes the list position as the
  // enum value, so list and enum must keep the same order.
  fields.command = static_cast<cards::myds::Command>(std::max(0, m_ui->command->currentIndex()));
  fields.block = Latin1(m_ui->block->text());
  fields.data = Latin1(m_ui->data->text());
  exchange.Send("z", cards::myds::CommandData(fields, exchange.Ascii()));
}
