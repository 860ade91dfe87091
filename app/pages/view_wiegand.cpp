/*
 * Turns the controls of the page into up to three card blocks and back. Writing gathers the fields
 * into a header, a user record and an administration record, encodes each as one block and sends
 * them in turn; reading fetches the header first and lets its flags decide which further blocks to
 * ask for. Both start at the block computed from the login sector, so a login to that sector has
 * to come first. The helpers at the top exchange and convert single blocks, while the methods keep
 * the block order and stop at the first failure.
 */
#include "pages/view_wiegand.h"

#include <QComboBox>
#include <QLineEdit>
#include <algorithm>
#include <array>

#include "connection/connection_manager.h"
#include "connection/page_table.h"
#include "core/cards/card_bytes.h"
#include "core/hex/hex_convert.h"
#include "core/register/register_catalogue.h"
#include "pages/focus_loss.h"
#include "core/cards/mifare_fields.h"
#include "pages/page_controls.h"
#include "pages/page_exchange.h"
#include "shell/reader_config_app.h"
#include "settings/card_key_settings.h"
#include "settings/page_section.h"
#include "ui_view_wiegand.h"

namespace {

using settings::EntryKind;

constexpr std::string_view kSectionName = "Wiegand";

// The third string of an entry is spelled like the m_ui control it belongs to, and the compiler
// does not check it: a control renamed in the form needs the same change here. The size counts the
// closing empty line too, 18 fields and one more. The login key and its type are stored as text,
// not as an index, because the user can type into those combo boxes.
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

namespace wiegand = cards::wiegand;

// Both limits count hex digits: 2 digits are one byte, 12 are six.
constexpr int kKeyTypeLimit = 2;
constexpr int kKeyLimit = 12;
constexpr int kByteFieldWidth = 2;
// Index in the operation list; HeaderFromPage casts the same index to wiegand::Operation.
constexpr int kUpdateSettings = 2;

// A write is answered with the data written; one character or byte (an
// "F" or "N") or nothing is a failure.
constexpr int kShortestWriteAnswer = 2;

// Indexed by the kind of block: 0 for the header, 1 for the user settings, 2 for the
// administration settings.
constexpr const char* kBlockCaptions[] = {"Page 0:", "Page 1:", "Page 2:"};

// The field is read as hex and only the low byte is kept, so "123" gives 23h.
uint8_t ByteOf(const QLineEdit& field) { return static_cast<uint8_t>(HexToNumber(Latin1(field.text())) & 0xFF); }
QString HexOf(uint8_t value) { return QString::fromStdString(ByteToHex(value)); }

// Short input is padded on the left, so with a six-byte key "A5" becomes 00 00 00 00 00 A5.
wiegand::Key KeyOf(const QLineEdit& field) {
  const std::string bytes = HexPairsToBytes(PadLeftWithZeros(Latin1(field.text()), 2 * wiegand::Key{}.size()));
  wiegand::Key key{};
  // The smaller of the two sizes keeps the copy inside both buffers; key bytes that are not
  // reached stay 0.
  std::copy_n(bytes.begin(), std::min(bytes.size(), key.size()), key.begin());
  return key;
}

QString KeyText(const wiegand::Key& key) { return QString::fromStdString(cards::HexText(key)); }

const ConnectionState& Connection() { return CReaderConfigApp::Instance().Connection().State(); }

// "write block" data: the block number and the 16 bytes.
std::string WriteData(int block, const wiegand::Block& data, bool ascii) {
  // The braces make a vector of one element holding the block number; parentheses would make one
  // of that many zero bytes.
  std::vector<uint8_t> bytes{static_cast<uint8_t>(block)};
  bytes.insert(bytes.end(), data.begin(), data.end());
  return cards::WireData(bytes, ascii);
}

// Waits for the reply, so a block is answered before the caller goes on to the next.
bool Written(const PageExchange& exchange, int block, const wiegand::Block& data) {
  return exchange.Execute("write block", WriteData(block, data, exchange.Ascii())).Length() >= kShortestWriteAnswer;
}

// Reads one block and shows the reply under its caption; empty when the
// reply is not bytes.
std::optional<cards::Bytes> ReadShown(const PageExchange& exchange, int block, int caption) {
  const uint8_t number = static_cast<uint8_t>(block);
  // The span points at the local variable, which is why the number needs one of its own.
  const PageReply reply = exchange.Execute("read block", cards::WireData({&number, 1}, exchange.Ascii()));
  // Caption and reply are printed before the reply is judged, so a failed read also shows what the
  // reader answered.
  exchange.Print(kBlockCaptions[caption], kColourSuccess);
  exchange.PrintReply(reply, kColourReply);
  return cards::ReplyBytes(reply.bytes, reply.ascii);
}

// The same, empty unless the reply holds exactly the block's 16 bytes.
std::optional<wiegand::Block> ReadBlock(const PageExchange& exchange, int block, int caption) {
  const auto bytes = ReadShown(exchange, block, caption);
  // The copy below has no bound of its own, so the size must be checked first; a one-byte error
  // answer ends here as well.
  if (!bytes || bytes->size() != wiegand::Block{}.size()) return std::nullopt;
  wiegand::Block data{};
  std::copy(bytes->begin(), bytes->end(), data.begin());
  return data;
}

// Warnings do not end a read: the decoded values are still shown after them.
void PrintWarnings(const PageExchange& exchange, const std::vector<std::string>& warnings) {
  for (const std::string& warning : warnings) exchange.Print(warning, kColourError);
}

}  // namespace

// The form must be set up before anything else touches m_ui. The key list is filled and the
// version box connected before SetDefaults, which selects the first key and may change the
// version.
CViewWiegand::CViewWiegand(QWidget* parent)
    : CViewBase(pages::kWiegand, true, parent), m_ui(std::make_unique<Ui::CViewWiegand>()) {
  m_ui->setupUi(this);
  m_ui->loginKey->addItems(cardkeys::KeyListItems());
  LimitEditText(*m_ui->loginKeyType, kKeyTypeLimit);
  LimitEditText(*m_ui->loginKey, kKeyLimit);
  connect(m_ui->version, &QComboBox::currentIndexChanged, this,
          [this](int version) { m_ui->mode->setEnabled(version == wiegand::kVersionWithMode); });
  PadFieldsOnFocusLoss();
  ConnectButtons();
  SetDefaults();
}

// Defined here because the unique_ptr needs the complete Ui class to delete it, and the header
// only declares that class.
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
  // Hex like the other byte fields: ByteOf reads it as 40.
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

void CViewWiegand::ConnectButtons() {
  connect(m_ui->login, &QAbstractButton::clicked, this, &CViewWiegand::Login);
  connect(m_ui->read, &QAbstractButton::clicked, this, &CViewWiegand::Read);
  connect(m_ui->write, &QAbstractButton::clicked, this, &CViewWiegand::Write);
}

// A byte field left with "5" becomes "05", while an empty one stays empty. The lambdas capture the
// pointer by value because they run long after the loop variable is gone.
void CViewWiegand::PadFieldsOnFocusLoss() {
  const std::initializer_list<QLineEdit*> byteFields = {m_ui->loginSector, m_ui->loginKeyType->lineEdit(),
                                                        m_ui->userSector,  m_ui->userPage,
                                                        m_ui->userBits,    m_ui->userStart,
                                                        m_ui->adminSector};
  for (QLineEdit* field : byteFields) {
    WhenFocusLeaves(field, [field] { PadFieldUnlessEmpty(*field, kByteFieldWidth); });
  }
  for (QLineEdit* field : {m_ui->userKey, m_ui->adminKey}) {
    WhenFocusLeaves(field, [field] { PadFieldUnlessEmpty(*field, kKeyLimit); });
  }
  // The combo box is watched, but the text to pad is in its line edit.
  WhenFocusLeaves(m_ui->loginKey, [this] { PadKeyField(*m_ui->loginKey->lineEdit()); });
}

void CViewWiegand::UpdateControls() {
  const ConnectionState& state = Connection();
  // The family index is checked against both ends before Capabilities is asked about it.
  const bool usable = state.SerialReaderOpen() && state.familyIndex >= 0 &&
                      state.familyIndex < catalogue::kFamilyCount &&
                      (catalogue::Capabilities(state.familyIndex) & catalogue::kCapWiegand) != 0;
  if (!usable) SetHasSettingsToApply(false);
}

// The sector is hex, so "10" means sector 16. Write and Read call this afresh, so changing the
// field after a login moves them to a sector that was not logged in to.
int CViewWiegand::FirstBlock() const {
  return wiegand::FirstBlock(static_cast<int>(ByteOf(*m_ui->loginSector)));
}

// List indexes are cast straight to the enum, so the items in the form must stand in the order of
// the enum values.
wiegand::Header CViewWiegand::HeaderFromPage() const {
  return {static_cast<wiegand::Operation>(m_ui->operation->currentIndex()), m_ui->userActive->isChecked(),
          m_ui->adminActive->isChecked(), static_cast<uint8_t>(m_ui->version->currentIndex())};
}

// Filled by position: sector, page, bits and start are all plain bytes, so swapping two of them
// would still compile.
wiegand::UserSettings CViewWiegand::UserFromPage() const {
  return {KeyOf(*m_ui->userKey),
          static_cast<wiegand::KeyType>(m_ui->userKeyType->currentIndex()),
          ByteOf(*m_ui->userSector),
          ByteOf(*m_ui->userPage),
          ByteOf(*m_ui->userBits),
          ByteOf(*m_ui->userStart),
          static_cast<wiegand::Beep>(m_ui->beep->currentIndex()),
          static_cast<uint8_t>(m_ui->mode->currentIndex())};
}

wiegand::AdminSettings CViewWiegand::AdminFromPage() const {
  return {KeyOf(*m_ui->adminKey), static_cast<wiegand::KeyType>(m_ui->adminKeyType->currentIndex()),
          ByteOf(*m_ui->adminSector)};
}

void CViewWiegand::Login() {
  const PageExchange exchange;
  // The card must be selected before a login; the login's own reply tells
  // the result.
  exchange.Execute("select", {});
  // LoginData takes a flag for binary, the opposite of the ASCII flag that WireData takes, hence
  // the negation.
  exchange.Send("login", cards::LoginData(Latin1(m_ui->loginSector->text()), Latin1(m_ui->loginKeyType->currentText()),
                                          Latin1(m_ui->loginKey->currentText()), !exchange.Ascii()));
}

// With a first block of 4 and both boxes checked, blocks 4, 5 and 6 are written; with only the
// administration box checked, 4 and 5. The blocks stay adjacent because the number only advances
// when a block is sent. After a failure the rest is not sent, and what was written before stays on
// the card.
void CViewWiegand::Write() {
  const PageExchange exchange;
  int block = FirstBlock();
  if (!Written(exchange, block++, wiegand::EncodeHeader(HeaderFromPage()))) {
    exchange.Print("Error writing Wiegand Administration card!", kColourError);
    return;
  }
  // The increment sits behind the && on purpose: an unchecked user box skips it, and the
  // administration block moves up.
  if (m_ui->userActive->isChecked() && !Written(exchange, block++, wiegand::EncodeUser(UserFromPage()))) {
    exchange.Print("Error writing User settings!", kColourError);
    return;
  }
  if (m_ui->adminActive->isChecked() && !Written(exchange, block, wiegand::EncodeAdmin(AdminFromPage()))) {
    exchange.Print("Error writing Administration settings!", kColourError);
    return;
  }
  exchange.Print("Wiegand Administration card successfully written!", kColourSuccess);
}

void CViewWiegand::Read() {
  const PageExchange exchange;
  int block = FirstBlock();
  // The header goes through ReadShown, not ReadBlock, so DecodeHeader itself judges replies of any
  // length.
  const auto bytes = ReadShown(exchange, block, 0);
  const auto header = bytes ? wiegand::DecodeHeader(*bytes) : std::nullopt;
  if (!header) {
    exchange.Print("No Wiegand Administration card found!", kColourError);
    return;
  }
  PrintWarnings(exchange, header->warnings);
  // Must come before ShowUser, which looks at whether the mode box is enabled.
  ShowHeader(header->value);
  // For other operations the read ends with the header, without a closing message.
  if (header->value.operation != wiegand::Operation::kUpdateSettings) return;
  if (header->value.user) {
    // Advancing only for blocks the header announces mirrors the numbering used by Write.
    const auto data = ReadBlock(exchange, ++block, 1);
    if (!data) {
      exchange.Print("Error reading User settings!", kColourError);
      return;
    }
    const auto user = wiegand::DecodeUser(*data, header->value.version == wiegand::kVersionWithMode);
    PrintWarnings(exchange, user.warnings);
    ShowUser(user.value);
  }
  if (header->value.admin) {
    const auto data = ReadBlock(exchange, ++block, 2);
    if (!data) {
      exchange.Print("Error reading Administration settings!", kColourError);
      return;
    }
    const auto admin = wiegand::DecodeAdmin(*data);
    PrintWarnings(exchange, admin.warnings);
    ShowAdmin(admin.value);
  }
  exchange.Print("Wiegand Administration card successfully read!", kColourSuccess);
}

// Get Version clears both boxes; otherwise the boxes of the blocks present
// are checked and the others left as they are.
void CViewWiegand::ShowHeader(const wiegand::Header& header) {
  // A version beyond the list selects the last item: 7 with three items gives index 2.
  m_ui->version->setCurrentIndex(std::min<int>(header.version, m_ui->version->count() - 1));
  // Set from the card's version after the selection, since the combo box sends no signal for an
  // unchanged index and its index may have been limited above.
  m_ui->mode->setEnabled(header.version == wiegand::kVersionWithMode);
  m_ui->operation->setCurrentIndex(static_cast<int>(header.operation));
  if (header.operation == wiegand::Operation::kGetVersion) {
    m_ui->userActive->setChecked(false);
    m_ui->adminActive->setChecked(false);
    return;
  }
  if (header.user) m_ui->userActive->setChecked(true);
  if (header.admin) m_ui->adminActive->setChecked(true);
}

void CViewWiegand::ShowUser(const wiegand::UserSettings& settings) {
  m_ui->userKey->setText(KeyText(settings.key));
  m_ui->userKeyType->setCurrentIndex(static_cast<int>(settings.keyType));
  m_ui->userSector->setText(HexOf(settings.sector));
  m_ui->userPage->setText(HexOf(settings.block));
  m_ui->userBits->setText(HexOf(settings.bits));
  m_ui->userStart->setText(HexOf(settings.start));
  m_ui->beep->setCurrentIndex(static_cast<int>(settings.beep));
  // A disabled mode box keeps its selection, as the card's version has no mode to show.
  if (m_ui->mode->isEnabled()) m_ui->mode->setCurrentIndex(settings.mode);
}

void CViewWiegand::ShowAdmin(const wiegand::AdminSettings& settings) {
  m_ui->adminKey->setText(KeyText(settings.key));
  m_ui->adminKeyType->setCurrentIndex(static_cast<int>(settings.keyType));
  m_ui->adminSector->setText(HexOf(settings.sector));
}
