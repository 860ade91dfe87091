/*
 * Works on Mifare value blocks: reading and writing a value, raising and lowering it, and copying
 * it to another block. Each button handler encodes its fields for the protocol of the open
 * connection and hands them to Send, which does not wait for the reply. Login differs in that it
 * first selects the card and waits for that exchange. UpdateControls switches on the buttons whose
 * commands the open reader supports.
 */
#include "pages/view_ticketing.h"

#include <readerlib/reader.h>

#include <QLineEdit>
#include <array>

#include "connection/connection_manager.h"
#include "connection/page_table.h"
#include "core/cards/mifare_fields.h"
#include "core/hex/hex_convert.h"
#include "pages/focus_loss.h"
#include "pages/page_controls.h"
#include "settings/card_key_settings.h"
#include "settings/page_section.h"
#include "shell/reader_config_app.h"
#include "shell/wait_cursor.h"
#include "ui_view_ticketing.h"

namespace {

using settings::EntryKind;

constexpr std::string_view kSectionName = "Ticketing";

// The value and the step are stored apart: "value" is what WriteValue writes, "incDecValue" the
// amount used by Increment and Decrement.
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

// A button is enabled when the open reader offers the command it sends.
struct CommandButton {
  const char* command;
  const char* button;
};
// The second name must be the object name of a widget on the page, because findChild returns null
// for an unknown name and the result is used at once.
constexpr CommandButton kCommandButtons[] = {
    {"login", "login"},          {"read vblock", "valueRead"}, {"write vblock", "valueWrite"},
    {"inc vblock", "increment"}, {"dec vblock", "decrement"},  {"copy vblock", "copy"},
};

// Widths in hex digits: two for one byte, eight for a four-byte value, twelve for a six-byte key.
constexpr int kByteFieldWidth = 2;
constexpr int kValueFieldWidth = 8;
constexpr int kKeyFieldWidth = 12;

const ConnectionState& Connection() { return CReaderConfigApp::Instance().Connection().State(); }

}  // namespace

CViewTicketing::CViewTicketing(QWidget* parent)
    : CViewBase(pages::kTicketing, true, parent), m_ui(std::make_unique<Ui::CViewTicketing>()) {
  m_ui->setupUi(this);
  // Filled before SetDefaults, which picks the first key of the list.
  m_ui->key->addItems(cardkeys::KeyListItems());
  LimitEditText(*m_ui->keyType, kByteFieldWidth);
  LimitEditText(*m_ui->key, kKeyFieldWidth);
  PadFieldsOnFocusLoss();
  ConnectButtons();
  SetDefaults();
}

CViewTicketing::~CViewTicketing() = default;

void CViewTicketing::ConnectButtons() {
  const std::pair<QAbstractButton*, void (CViewTicketing::*)()> actions[] = {
      {m_ui->login, &CViewTicketing::Login},         {m_ui->valueRead, &CViewTicketing::ReadValue},
      {m_ui->valueWrite, &CViewTicketing::WriteValue}, {m_ui->increment, &CViewTicketing::Increment},
      {m_ui->decrement, &CViewTicketing::Decrement}, {m_ui->copy, &CViewTicketing::Copy},
  };
  for (const auto& [button, action] : actions) connect(button, &QAbstractButton::clicked, this, action);
}

void CViewTicketing::PadFieldsOnFocusLoss() {
  WhenFocusLeaves(m_ui->sector, [this] { PadFieldUnlessEmpty(*m_ui->sector, kByteFieldWidth); });
  WhenFocusLeaves(m_ui->keyType, [this] { PadFieldUnlessEmpty(*m_ui->keyType->lineEdit(), kByteFieldWidth); });
  WhenFocusLeaves(m_ui->key, [this] { PadKeyField(*m_ui->key->lineEdit()); });
  // Block numbers and values are padded without the exception for empty fields that sector and key
  // type have.
  for (QLineEdit* field : {m_ui->block, m_ui->destinationBlock}) {
    WhenFocusLeaves(field, [field] { PadField(*field, kByteFieldWidth); });
  }
  for (QLineEdit* field : {m_ui->value, m_ui->incDecValue}) {
    WhenFocusLeaves(field, [field] { PadField(*field, kValueFieldWidth); });
  }
}

void CViewTicketing::SetDefaults() {
  m_ui->sector->setText(QStringLiteral("01"));
  SelectFirstItem(*m_ui->keyType);
  SelectFirstItem(*m_ui->key);
  m_ui->block->setText(QStringLiteral("00"));
  m_ui->value->setText(QStringLiteral("00000000"));
  m_ui->incDecValue->setText(QStringLiteral("00000001"));
  m_ui->destinationBlock->setText(QStringLiteral("00"));
}

void CViewTicketing::DisableButtons() {
  for (const CommandButton& entry : kCommandButtons) {
    findChild<QWidget*>(QLatin1String(entry.button))->setEnabled(false);
  }
}

void CViewTicketing::UpdateControls() {
  // Disabling first means a button is enabled only by a positive answer for the reader open now.
  DisableButtons();
  const ConnectionState& state = Connection();
  if (!state.SerialReaderOpen()) {
    SetHasSettingsToApply(false);
    return;
  }
  for (const CommandButton& entry : kCommandButtons) {
    if (ReaderSupportsCommand(state.reader, entry.command)) {
      findChild<QWidget*>(QLatin1String(entry.button))->setEnabled(true);
    }
  }
}

void CViewTicketing::WriteSettings(settings::SettingsWriter& writer) const {
  settings::WritePageSection(writer, kSectionName, kSection, *this);
}

void CViewTicketing::LoadSettings(const settings::SettingsSection& section) {
  settings::LoadPageSection(section, kSection, *this);
}

// Looked up anew for each command, so a change of protocol takes effect at the next button press.
bool CViewTicketing::Binary() const { return !Connection().asciiProtocol; }

// Shows the wait cursor itself, so handlers that only call Send need none. The explicit length
// keeps zero bytes in binary data from cutting the command short.
void CViewTicketing::Send(const char* command, const std::string& data) const {
  const WaitCursor wait;
  ReaderSendCommand(Connection().reader, command, data.c_str(), static_cast<int32_t>(data.size()));
}

void CViewTicketing::Login() {
  // Needed besides the one in Send because the select below already waits for the reader.
  const WaitCursor wait;
  // The card must be selected before a login; the reply tells nothing the
  // login's own reply does not.
  std::array<uint8_t, kReaderReplySize> reply{};
  int32_t replyLength = 0;
  ReaderExecute(Connection().reader, "select", "", 0, reply.data(), &replyLength);
  Send("login", cards::LoginData(Latin1(m_ui->sector->text()), Latin1(m_ui->keyType->currentText()),
                                 Latin1(m_ui->key->currentText()), Binary()));
}

void CViewTicketing::ReadValue() { Send("read vblock", EncodeByteField(Latin1(m_ui->block->text()), Binary())); }

void CViewTicketing::WriteValue() {
  Send("write vblock", cards::BlockValueData(Latin1(m_ui->block->text()), Latin1(m_ui->value->text()), Binary()));
}

void CViewTicketing::Increment() {
  // The amount comes from incDecValue, not from value, and the block is named in the same field
  // that reading and writing use.
  Send("inc vblock",
       cards::BlockValueData(Latin1(m_ui->block->text()), Latin1(m_ui->incDecValue->text()), Binary()));
}

void CViewTicketing::Decrement() {
  Send("dec vblock",
       cards::BlockValueData(Latin1(m_ui->block->text()), Latin1(m_ui->incDecValue->text()), Binary()));
}

void CViewTicketing::Copy() {
  // The source comes first, from the block field, then the destination; swapped arguments would
  // name the wrong block to be overwritten.
  Send("copy vblock",
       cards::CopyBlockData(Latin1(m_ui->block->text()), Latin1(m_ui->destinationBlock->text()), Binary()));
}
