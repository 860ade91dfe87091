/*
 * Manages the keys stored in a reader: logging in and out, adding, deleting and retyping keys, and
 * reading and writing access rights. Most handlers turn the fields into command data with a
 * keytable function and pass it to Send, which does not evaluate the reply. Login differs, since
 * it waits for two replies and checks them itself. The managed key type chosen in keyType runs
 * through the whole page: it sets the limits of the key and user data fields in ShowManagedType
 * and goes into most of the commands.
 */
#include "pages/view_key_management.h"

#include <QComboBox>
#include <QLineEdit>
#include <algorithm>
#include <array>

#include "connection/connection_manager.h"
#include "connection/page_table.h"
#include "core/cards/card_bytes.h"
#include "core/hex/hex_convert.h"
#include "pages/focus_loss.h"
#include "pages/page_controls.h"
#include "pages/page_exchange.h"
#include "shell/reader_config_app.h"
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

// Counted in hexadecimal digits, like the other limits here: 32 digits are a key of 16 bytes.
constexpr int kLoginKeyLimit = 32;
// The key and user data limits of a my-d S key, the managed type of the
// defaults.
constexpr int kKeyLimit = 32;
constexpr int kUserDataLimit = 12;

namespace keytable = cards::keytable;

constexpr int kByteFieldWidth = 2;
constexpr int kAccessRightsWidth = 4;
constexpr int kMifareKeyLimit = 12;
constexpr int kLongUserDataLimit = 20;

// What the key and user data fields take for each managed key type.
struct ManagedTypeLayout {
  bool myDsTypeEnabled;
  int keyLimit;
  int userDataLimit;
  const char* userDataHelp;
};
// Indexed by the position in the keyType list, which is also cast to keytable::KeyType, so rows,
// list items and enumeration values must keep the same order. The help texts count bytes and the
// limits count digits: 1 + 3 + 1 + 1 = 6 bytes are 12 digits, and 1 + 9 = 10 bytes are 20.
constexpr std::array<ManagedTypeLayout, 3> kManagedTypes = {{
    {true, kKeyLimit, kUserDataLimit, "UserPart(1) + ProjectID(3) + SectorID(1) + KeyType(1)"},
    {false, kKeyLimit, kLongUserDataLimit, "Option(1) + UserPart(9)"},
    {false, kMifareKeyLimit, kLongUserDataLimit, "UserPart(10)"},
}};

const char* const kWrongKeyLength = "Keys have 16 or 32 hexadecimal digits (Mifare keys 12)!";


// A DES key is padded to 16 digits, or to 32 once it is longer than 16.
void PadDesKey(QLineEdit& field) {
  // An empty field stays empty and does not become a key of padding only.
  if (field.text().isEmpty()) return;
  // For example, 10 digits are padded to 16, exactly 16 stay as they are, and 17 are padded to 32.
  PadField(field, field.text().size() > static_cast<int>(keytable::kSingleDesKeyText)
                        ? static_cast<int>(keytable::kTripleDesKeyText)
                        : static_cast<int>(keytable::kSingleDesKeyText));
}

}  // namespace

CViewKeyManagement::CViewKeyManagement(QWidget* parent)
    : CViewBase(pages::kKeyManagement, false, parent), m_ui(std::make_unique<Ui::CViewKeyManagement>()) {
  m_ui->setupUi(this);
  LimitEditText(*m_ui->loginKey, kLoginKeyLimit);
  ConnectControls();
  PadFieldsOnFocusLoss();
  SetDefaults();
}

CViewKeyManagement::~CViewKeyManagement() = default;

void CViewKeyManagement::SetDefaults() {
  // The limits come before the texts because setText cuts its text to the limit in force. After a
  // Mifare key the limit is 12, and the 32 zeros set below would be cut to 12.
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

void CViewKeyManagement::ConnectControls() {
  // The activated signal comes only from a choice by the user. Setting the index in code does not
  // run ShowManagedType, which is why SetDefaults sets limits and help text itself.
  connect(m_ui->keyType, &QComboBox::activated, this, &CViewKeyManagement::ShowManagedType);
  connect(m_ui->login, &QAbstractButton::clicked, this, &CViewKeyManagement::Login);
  connect(m_ui->logout, &QAbstractButton::clicked, this, &CViewKeyManagement::Logout);
  connect(m_ui->getStatus, &QAbstractButton::clicked, this, &CViewKeyManagement::GetStatus);
  connect(m_ui->resetTable, &QAbstractButton::clicked, this, &CViewKeyManagement::ResetTable);
  connect(m_ui->addKey, &QAbstractButton::clicked, this, [this] { UpdateKey(false); });
  connect(m_ui->deleteKey, &QAbstractButton::clicked, this, [this] { UpdateKey(true); });
  connect(m_ui->changeType, &QAbstractButton::clicked, this, &CViewKeyManagement::ChangeType);
  connect(m_ui->readAccess, &QAbstractButton::clicked, this, &CViewKeyManagement::ReadAccess);
  connect(m_ui->writeAccess, &QAbstractButton::clicked, this, &CViewKeyManagement::WriteAccess);
}

void CViewKeyManagement::PadFieldsOnFocusLoss() {
  for (QLineEdit* field : {m_ui->loginKeyIndex, m_ui->changeKeyIndex, m_ui->accessRightsIndex}) {
    // The pointer is captured by value, as the loop variable no longer exists when the focus
    // leaves.
    WhenFocusLeaves(field, [field] { PadField(*field, kByteFieldWidth); });
  }
  WhenFocusLeaves(m_ui->accessRightsData, [this] { PadField(*m_ui->accessRightsData, kAccessRightsWidth); });
  // A combo box has a line edit only while it is editable, so the form must keep loginKey
  // editable.
  WhenFocusLeaves(m_ui->loginKey, [this] { PadDesKey(*m_ui->loginKey->lineEdit()); });
  WhenFocusLeaves(m_ui->keyData, [this] {
    // For a Mifare key, 5 digits are padded to 12, 14 are cleared as no valid key can be taken
    // from them, and an empty field is left empty.
    if (ManagedType() != keytable::KeyType::kMifare) return PadDesKey(*m_ui->keyData);
    if (m_ui->keyData->text().size() > kMifareKeyLimit) return m_ui->keyData->clear();
    PadFieldUnlessEmpty(*m_ui->keyData, kMifareKeyLimit);
  });
  // Pads to the field's own limit, so the width follows the managed type: 12 digits for my-d S, 20
  // for the other two.
  WhenFocusLeaves(m_ui->userData, [this] { PadField(*m_ui->userData, m_ui->userData->maxLength()); });
}

keytable::KeyType CViewKeyManagement::ManagedType() const {
  // An empty selection has the index -1, which the clamp turns into type 0.
  return static_cast<keytable::KeyType>(std::clamp(m_ui->keyType->currentIndex(), 0, 2));
}

// Mifare keys keep their first 12 digits and my-d S user data their last
// 12; longer fields are padded to the new limits.
void CViewKeyManagement::ShowManagedType(int type) {
  const ManagedTypeLayout& layout = kManagedTypes[static_cast<size_t>(std::clamp(type, 0, 2))];
  m_ui->mydKeyType->setEnabled(layout.myDsTypeEnabled);
  // Read before the limit changes, because setMaxLength cuts a longer text at once.
  const QString key = m_ui->keyData->text();
  m_ui->keyData->setMaxLength(layout.keyLimit);
  m_ui->keyData->setText(layout.keyLimit == kMifareKeyLimit ? key.left(kMifareKeyLimit) : key);
  // A short Mifare key is not padded here; that happens when the focus leaves the field.
  if (layout.keyLimit != kMifareKeyLimit) PadField(*m_ui->keyData, layout.keyLimit);
  // Reading first is essential here: setMaxLength would keep the first 12 of 20 digits, whereas
  // my-d S needs the last 12.
  const QString userData = m_ui->userData->text();
  m_ui->userData->setMaxLength(layout.userDataLimit);
  m_ui->userData->setText(layout.userDataLimit == kUserDataLimit ? userData.right(kUserDataLimit) : userData);
  PadField(*m_ui->userData, layout.userDataLimit);
  m_ui->userDataHelp->setText(QStringLiteral("User Data: ") + QString::fromLatin1(layout.userDataHelp));
}

bool CViewKeyManagement::Ascii() const { return CReaderConfigApp::Instance().Connection().State().asciiProtocol; }

void CViewKeyManagement::Send(const char* command, const std::string& data) const {
  const PageExchange exchange;
  exchange.Send(command, data);
}

// The key moves to the top of the list of login keys, then the reader and
// the page prove to each other that both know it.
void CViewKeyManagement::Login() {
  // Kept in a copy, since removing the item can change the text of the combo box. The list is
  // updated before the key is checked, so a key of wrong length is entered as well.
  const QString keyText = m_ui->loginKey->currentText();
  const int found = m_ui->loginKey->findText(keyText);
  if (found >= 0) m_ui->loginKey->removeItem(found);
  m_ui->loginKey->insertItem(0, keyText);
  m_ui->loginKey->setCurrentIndex(0);

  const PageExchange exchange;
  const std::string key = Latin1(keyText);
  // Stops before anything is sent to the reader.
  if (!keytable::ValidDesKeyText(key)) return exchange.Print(kWrongKeyLength, kColourError);
  const auto type = static_cast<keytable::KeyType>(std::clamp(m_ui->loginKeyType->currentIndex(), 0, 2));
  const PageReply challengeReply =
      exchange.Execute("ar", keytable::LoginRequest(type, Latin1(m_ui->loginKeyIndex->text()), exchange.Ascii()));
  const auto replyBytes = cards::ReplyBytes(challengeReply.bytes, challengeReply.ascii);
  // The reader's challenge arrives in the first reply and the page adds a random one of its own.
  // If either is absent the login ends with "X", without a second exchange.
  const auto readerChallenge = replyBytes ? keytable::ReaderChallenge(*replyBytes) : std::nullopt;
  const auto hostChallenge = keytable::RandomChallenge();
  if (!readerChallenge || !hostChallenge) return exchange.Print("X", kColourReply);
  // The answer is built from the key and both challenges; the reader's reply is then checked
  // against the page's own challenge, so an old reply does not fit a new login.
  const PageReply proofReply =
      exchange.Execute("ar", keytable::LoginAnswer(key, *hostChallenge, *readerChallenge, exchange.Ascii()));
  const auto proof = cards::ReplyBytes(proofReply.bytes, proofReply.ascii);
  // "L" needs both a decodable reply and a valid proof. A missing proof and a wrong one both give
  // "X".
  exchange.Print(proof && keytable::ReaderProved(key, *proof, *hostChallenge) ? "L" : "X", kColourReply);
}

void CViewKeyManagement::Logout() { Send("ar", keytable::LogoutData(Ascii())); }

// Asks about the type selected for management, not the login key type.
void CViewKeyManagement::GetStatus() { Send("it", keytable::StatusData(ManagedType(), Ascii())); }

void CViewKeyManagement::ResetTable() { Send("rt", {}); }

void CViewKeyManagement::UpdateKey(bool remove) {
  keytable::KeyUpdate update;
  update.type = ManagedType();
  update.remove = remove;
  update.myDsTypeB = m_ui->mydKeyType->currentIndex() == 1;
  // Taken from the combo box as it stands now; Login keeps no separate copy of the key it used, so
  // editing the text afterwards changes what is sent here.
  update.loginKeyText = Latin1(m_ui->loginKey->currentText());
  update.newKeyText = Latin1(m_ui->keyData->text());
  update.userDataText = Latin1(m_ui->userData->text());
  const auto data = keytable::KeyUpdateData(update, Ascii());
  // No data means that the key texts were not usable: the message is printed and the reader
  // receives nothing.
  if (!data) {
    const PageExchange exchange;
    return exchange.Print(kWrongKeyLength, kColourError);
  }
  Send("uk", *data);
}

void CViewKeyManagement::ChangeType() {
  // The target type has its own list, newKeyType, while ManagedType names the present type of the
  // key at this index.
  const auto newType = static_cast<keytable::KeyType>(std::clamp(m_ui->newKeyType->currentIndex(), 0, 2));
  Send("uc", keytable::ChangeTypeData(ManagedType(), Latin1(m_ui->changeKeyIndex->text()), newType, Ascii()));
}

void CViewKeyManagement::ReadAccess() {
  Send("ia", keytable::ReadAccessData(ManagedType(), Latin1(m_ui->accessRightsIndex->text()), Ascii()));
}

void CViewKeyManagement::WriteAccess() {
  // Uses the same index field as ReadAccess, so a value can be read and then written back to the
  // same entry. The rights are padded to four digits when their field loses the focus.
  Send("ua", keytable::WriteAccessData(ManagedType(), Latin1(m_ui->accessRightsIndex->text()),
                                       Latin1(m_ui->accessRightsData->text()), Ascii()));
}
