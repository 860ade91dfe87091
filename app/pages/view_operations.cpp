/*
 * Turns each button of the page into a named reader command, with data encoded for the protocol of
 * the open connection. The fields go through the encoding helpers, and Send passes the result to
 * the reader without waiting for an answer. Login first runs a select, and WriteRegister stops the
 * terminal's polling while it waits for its own reply and has the registers read again.
 * UpdateControls enables the controls from the commands the open reader supports, so it has to run
 * after a connection changes.
 */
#include "pages/view_operations.h"

#include <readerlib/reader.h>

#include <QAction>
#include <QLineEdit>
#include <array>

#include "connection/connection_manager.h"
#include "connection/page_table.h"
#include "core/cards/mifare_fields.h"
#include "core/hex/hex_convert.h"
#include "pages/focus_loss.h"
#include "pages/page_controls.h"
#include "core/register/register_catalogue.h"
#include "register/view_register.h"
#include "settings/card_key_settings.h"
#include "settings/page_section.h"
#include "shell/main_frame.h"
#include "shell/message_boxes.h"
#include "shell/reader_config_app.h"
#include "shell/reader_config_view.h"
#include "shell/version_info.h"
#include "shell/wait_cursor.h"
#include "terminal/dialog_terminal.h"
#include "ui_view_operations.h"

namespace {

using settings::EntryKind;

constexpr std::string_view kSectionName = "StandardOperations";

// WriteSettings and LoadSettings both use this table, so the setting keys and the control names
// they belong to are kept in one place.
constexpr std::array<settings::SectionEntry, 11> kSection = {{
    {EntryKind::Text, "Sector", "sector"},
    {EntryKind::Text, "KeyType", "keyType"},
    {EntryKind::Text, "Key", "key"},
    {EntryKind::Text, "Block", "block"},
    {EntryKind::Text, "BlockData", "blockData"},
    {EntryKind::Text, "Register", "registerNumber"},
    {EntryKind::Text, "RegisterData", "registerValue"},
    {EntryKind::Check, "UserPort", "userPortState"},
    settings::kEmptyLine,
    {EntryKind::Text, "UserPortValue", "userPortValue"},
    settings::kEmptyLine,
}};

// An action control is enabled when the open reader offers the command it
// sends. "Send" is not listed: it also needs the family's capability.
struct CommandControl {
  const char* command;
  const char* control;
};
// The control names are looked up with findChild and used without a null check, so each must equal
// the object name of an existing widget. One command may govern several controls: "read userport"
// governs both the state box and the read button.
constexpr CommandControl kCommandControls[] = {
    {"read userport", "userPortState"},  {"read userport", "userPortRead"}, {"read register", "registerRead"},
    {"write register", "registerWrite"}, {"lock block", "blockLock"},       {"login", "login"},
    {"read block", "blockRead"},         {"write block", "blockWrite"},     {"write userport", "userPortWrite"},
};

constexpr const char* kWriteRegister = "write register";

constexpr int kByteFieldWidth = 2;
constexpr int kKeyFieldWidth = 12;
// A Mifare block: sixteen bytes, thirty-two digits.
constexpr int kBlockDataDigits = 32;

// "Send" drives the 7-bit user port value: the reader tells it from a
// state change by this bit.
constexpr uint8_t kUserPortValueFlag = 0x80;

CReaderConfigApp& App() { return CReaderConfigApp::Instance(); }
const ConnectionState& Connection() { return App().Connection().State(); }
CDialogTerminal& Terminal() { return App().MainView()->Terminal(); }

}  // namespace

CViewOperations::CViewOperations(QWidget* parent)
    : CViewBase(pages::kOperations, true, parent), m_ui(std::make_unique<Ui::CViewOperations>()) {
  m_ui->setupUi(this);
  // The key list must be filled before SetDefaults, which selects its first item.
  m_ui->key->addItems(cardkeys::KeyListItems());
  LimitEditText(*m_ui->keyType, kByteFieldWidth);
  LimitEditText(*m_ui->key, kKeyFieldWidth);
  FitHexDigits(*m_ui->blockData, kBlockDataDigits);
  PadFieldsOnFocusLoss();
  ConnectButtons();
  SetDefaults();
  // The action controls stay off until UpdateControls finds an open reader that supports them.
  DisableActionControls();
}

CViewOperations::~CViewOperations() = default;

void CViewOperations::ConnectButtons() {
  const std::pair<QAbstractButton*, void (CViewOperations::*)()> actions[] = {
      {m_ui->login, &CViewOperations::Login},
      {m_ui->blockRead, &CViewOperations::ReadBlock},
      {m_ui->blockWrite, &CViewOperations::WriteBlock},
      {m_ui->blockLock, &CViewOperations::LockBlock},
      {m_ui->registerRead, &CViewOperations::ReadRegister},
      {m_ui->registerWrite, &CViewOperations::WriteRegister},
      {m_ui->userPortRead, &CViewOperations::ReadUserPort},
      {m_ui->userPortWrite, &CViewOperations::WriteUserPort},
      {m_ui->userPortSend, &CViewOperations::SendUserPortValue},
  };
  for (const auto& [button, action] : actions) connect(button, &QAbstractButton::clicked, this, action);
}

void CViewOperations::PadFieldsOnFocusLoss() {
  // Sector and key type may stay empty, unlike the block and register fields below. The two combo
  // boxes are padded through their line edits, as their text can be typed.
  WhenFocusLeaves(m_ui->sector, [this] { PadFieldUnlessEmpty(*m_ui->sector, kByteFieldWidth); });
  WhenFocusLeaves(m_ui->keyType, [this] { PadFieldUnlessEmpty(*m_ui->keyType->lineEdit(), kByteFieldWidth); });
  WhenFocusLeaves(m_ui->key, [this] { PadKeyField(*m_ui->key->lineEdit()); });
  for (QLineEdit* field : {m_ui->block, m_ui->registerNumber, m_ui->registerValue}) {
    WhenFocusLeaves(field, [field] { PadField(*field, kByteFieldWidth); });
  }
}

void CViewOperations::SetDefaults() {
  m_ui->sector->setText(QStringLiteral("01"));
  SelectFirstItem(*m_ui->keyType);
  SelectFirstItem(*m_ui->key);
  m_ui->block->setText(QStringLiteral("00"));
  m_ui->blockData->clear();
  m_ui->registerNumber->setText(QStringLiteral("00"));
  m_ui->registerValue->setText(QStringLiteral("00"));
  m_ui->userPortState->setChecked(false);
  m_ui->userPortValue->setText(QStringLiteral("00"));
}

void CViewOperations::DisableActionControls() {
  for (const CommandControl& entry : kCommandControls) {
    findChild<QWidget*>(QLatin1String(entry.control))->setEnabled(false);
  }
  m_ui->userPortSend->setEnabled(false);
}

void CViewOperations::UpdateControls() {
  // Starts from everything disabled, so a command the previous reader offered does not stay
  // enabled for one that lacks it.
  DisableActionControls();
  const ConnectionState& state = Connection();
  if (!state.SerialReaderOpen()) {
    SetHasSettingsToApply(false);
    return;
  }
  for (const CommandControl& entry : kCommandControls) {
    if (ReaderSupportsCommand(state.reader, entry.command)) {
      findChild<QWidget*>(QLatin1String(entry.control))->setEnabled(true);
    }
  }
  // The range check comes first because && stops there, so Capabilities is not called with an
  // index outside the catalogue.
  const bool familySends = state.familyIndex >= 0 && state.familyIndex < catalogue::kFamilyCount &&
                           (catalogue::Capabilities(state.familyIndex) & catalogue::kCapUserPortSend) != 0;
  m_ui->userPortSend->setEnabled(familySends && ReaderSupportsCommand(state.reader, kWriteRegister));
}

void CViewOperations::WriteSettings(settings::SettingsWriter& writer) const {
  settings::WritePageSection(writer, kSectionName, kSection, *this);
}

void CViewOperations::LoadSettings(const settings::SettingsSection& section) {
  settings::LoadPageSection(section, kSection, *this);
}

// --- Wire data -------------------------------------------------------------

bool CViewOperations::Binary() const { return !Connection().asciiProtocol; }

std::string CViewOperations::ByteField(const QString& text) const { return EncodeByteField(Latin1(text), Binary()); }

// Takes the current text of the combo boxes, so a key typed by hand works as well as one from the
// list.
std::string CViewOperations::LoginData() const {
  return cards::LoginData(Latin1(m_ui->sector->text()), Latin1(m_ui->keyType->currentText()),
                          Latin1(m_ui->key->currentText()), Binary());
}

void CViewOperations::Send(const char* command, const std::string& data) const {
  // The length is passed separately because binary data may contain zero bytes, which would end a
  // C string early.
  ReaderSendCommand(Connection().reader, command, data.c_str(), static_cast<int32_t>(data.size()));
}

// --- Buttons ---------------------------------------------------------------

void CViewOperations::Login() {
  const WaitCursor wait;
  // The card must be selected before a login; the reply tells nothing the
  // login's own reply does not.
  std::array<uint8_t, kReaderReplySize> reply{};
  int32_t replyLength = 0;
  ReaderExecute(Connection().reader, "select", "", 0, reply.data(), &replyLength);
  Send("login", LoginData());
}

void CViewOperations::ReadBlock() {
  const WaitCursor wait;
  Send("read block", ByteField(m_ui->block->text()));
}

void CViewOperations::WriteBlock() {
  const WaitCursor wait;
  // The block number comes first and its data follow directly, with no separator.
  Send("write block", ByteField(m_ui->block->text()) + EncodeField(Latin1(m_ui->blockData->text()), Binary()));
}

void CViewOperations::LockBlock() {
  // Read once, so the block named in the question is the block that gets locked. The wait cursor
  // starts only after the answer.
  const QString block = m_ui->block->text();
  if (!Boxes().AskYesNo(QString::fromUtf8(kProductName),
                        QStringLiteral("Do you really want to lock the block %1 permanently?").arg(block))) {
    return;
  }
  const WaitCursor wait;
  Send("lock block", ByteField(block));
}

void CViewOperations::ReadRegister() {
  const WaitCursor wait;
  Send("read register", ByteField(m_ui->registerNumber->text()));
}

// The one synchronous exchange of the page: the poll must not take the
// reply, and the register page shows what the reader holds afterwards.
void CViewOperations::WriteRegister() {
  const WaitCursor wait;
  const std::string data = ByteField(m_ui->registerNumber->text()) + ByteField(m_ui->registerValue->text());
  ConnectionManager& connection = App().Connection();
  CDialogTerminal& terminal = Terminal();
  // The order matters: polling stops and the receive mode changes before the command leaves, since
  // the reply may arrive at once.
  terminal.TerminalStopPolling();
  connection.SetReceiveMode(kReceiveExchange);
  Send(kWriteRegister, data);
  std::array<uint8_t, kReaderReplySize> reply{};
  int32_t replyLength = 0;
  ReaderReadResponse(connection.State().reader, reply.data(), &replyLength);
  terminal.TerminalPrintReply(reply.data(), replyLength, 0);
  // Runs while polling is still stopped, so the terminal's poll does not take the replies of this
  // read either.
  App().MainView()->RegisterPage().ReadReaderRegisters();
  // The registers have just been read back, so no pending changes are left to apply.
  App().MainFrame().Action(CMainFrame::Command::Apply)->setEnabled(false);
  // Undone in reverse order: background receiving is back before the terminal polls again. An
  // early return added above would have to restore both.
  connection.SetReceiveMode(kReceiveBackground);
  terminal.TerminalStartPolling();
}

void CViewOperations::ReadUserPort() {
  const WaitCursor wait;
  Send("read userport", {});
}

void CViewOperations::WriteUserPort() {
  const WaitCursor wait;
  const uint8_t state = m_ui->userPortState->isChecked() ? 1 : 0;
  // EncodeByteField takes hex text, so the number goes through ByteToHex first: a checked box
  // gives 1 and is sent as byte 01.
  Send("write userport", EncodeByteField(ByteToHex(state), Binary()));
}

void CViewOperations::SendUserPortValue() {
  const WaitCursor wait;
  // Setting the flag bit turns 05 into 85 and 7F into FF. A value that already has the bit stays
  // the same, so 85 sends the same byte as 05.
  const auto value =
      static_cast<uint8_t>((HexToNumber(Latin1(m_ui->userPortValue->text())) | kUserPortValueFlag) & 0xFF);
  Send("write userport", EncodeByteField(ByteToHex(value), Binary()));
}
