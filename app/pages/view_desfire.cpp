/*
 * Turns the page's fields into hexadecimal text and runs it through the DESFire engine. Each
 * action passes a command number and its text to Run, which converts the text for the current
 * protocol and returns the raw output; Show prints that output, and the listing actions also read
 * ids from it to fill the combo boxes. The SAM mode is not kept in a variable: the enabled state
 * of the SAM-off button tells whether a SAM is active. Actions that change the card or SAM context
 * put the id lists back to their defaults.
 */
#include "pages/view_desfire.h"

#include <QComboBox>
#include <QLineEdit>
#include <array>
#include <algorithm>

#include "connection/connection_manager.h"
#include "connection/page_table.h"
#include "core/cards/desfire_page_data.h"
#include "core/hex/hex_convert.h"
#include "core/register/register_catalogue.h"
#include "pages/focus_loss.h"
#include "pages/page_controls.h"
#include "settings/page_section.h"
#include "shell/reader_config_app.h"
#include "shell/reader_config_view.h"
#include "shell/wait_cursor.h"
#include "terminal/dialog_terminal.h"
#include "ui_view_desfire.h"

namespace {

using settings::EntryKind;

constexpr std::string_view kSectionName = "DESFire";

// One table serves both saving and loading, so the two use the same keys and order. Command is an
// Index entry, so a stored value depends on the row order of kCommands.
constexpr std::array<settings::SectionEntry, 9> kSection = {{
    {EntryKind::Text, "AuthKeyNo", "keyNo"},
    {EntryKind::Text, "AuthData", "keyData"},
    {EntryKind::Text, "AppID", "appId"},
    {EntryKind::Text, "FileID", "fileId"},
    {EntryKind::Text, "ComSet", "comSet"},
    {EntryKind::Text, "Access", "access"},
    {EntryKind::Index, "Command", "command"},
    {EntryKind::Text, "Data", "data"},
    settings::kEmptyLine,
}};

// One row of the command list. A row's position and its engine number are independent of each
// other.
struct DesfireCommand {
  const char* item;
  uint8_t number;        // the engine's command number
  const char* dataHelp;  // what the Data field holds for the command
};

// The constructor fills the combo box in this order and the selected index is used directly as an
// index here, so the list must not be sorted or filled from elsewhere. Index 2, "Change File
// Settings", for example, sends number 14. The sizes in the help texts count bytes, two typed
// digits each: AID(3) takes six digits.
constexpr DesfireCommand kCommands[] = {
    {"Abort Transaction", 31, "None"},
    {"Authenticate", 1, "KeyNoTag(1) + KeyPICC(16) / KeyNoTag(1) + AuthMode(1) + KeyNoSAM(1) + KeyV(1) [+ TagUID(7)]"},
    {"Change File Settings", 14, "NewComSet(1) + NewAccess(2)"},
    {"Change Key", 4,
     "KeyNoTag(1) + KeySettings(1) + NewKey(16) + OldKey(16) / KeyNoTag(1) + KeyCompMeth(1) + OldKeyNoTag(1) + "
     "OldKeyV(1) + NewKeyNo(1) + NewKeyV(1) [+ TagUID(7)]"},
    {"Change Key Settings", 2, "KeySettings(1)"},
    {"Clear Record File", 29, "FileNo(1)"},
    {"Commit Transaction", 30, "None"},
    {"Create Application", 6, "AID(3) + KeySettings(1) + NumKeys(1)"},
    {"Create Backup Data File", 16, "FileSize(3)"},
    {"Create Cyclic Record File", 19, "RecSize(3) + NumRec(3)"},
    {"Create Linear Record File", 18, "RecSize(3) + NumRec(3)"},
    {"Create Standard Data File", 15, "FileSize(3)"},
    {"Create Value File", 17, "LimitLow(4) + LimitUp(4) + Value(4) + LimitedCredit(1)"},
    {"Credit", 26, "Data(4)"},
    {"Debit", 27, "Data(4)"},
    {"Delete Application", 7, "AID(3)"},
    {"Delete File", 20, "FileNo(1)"},
    {"Format PICC", 10, "None"},
    {"Get Application IDs", 8, "None"},
    {"Get File IDs", 12, "None"},
    {"Get File Settings", 13, "FileNo(1)"},
    {"Get Key Settings", 3, "None"},
    {"Get Key Version", 5, "KeyNoTag(1)"},
    {"Get Value", 25, "None"},
    {"Get Version", 11, "None"},
    {"Init PCB Block Number", 47, "None"},
    {"Limited Credit", 28, "Data(4)"},
    {"Read Data", 21, "Offset(3) + Length(3)"},
    {"Read Records", 22, "RecSize(3) + Offset(3) + Length(3)"},
    {"Select Application", 9, "AID(3)"},
    {"Set File Settings", 32, "FileNo(1) + ComSet(1) + Access(2)"},
    {"Write Data", 23, "Offset(3) + Data(1-230)"},
    {"Write Records", 24, "Offset(3) + Records(3) + Data(1-230)"},
    {"SAM Authenticate Host", 55, "AuthMode(1) + KeyNo(1) + KeyV(1) + Key(16) [+ SamUID(7)]"},
    {"SAM Authenticate PICC 1", 59, "AuthMode(1) + KeyNo(1) + KeyV(1) + EncRndB(8) [+ TagUID(7)]"},
    {"SAM Authenticate PICC 2", 60, "EncRndA'(8)"},
    {"SAM Change Key Entry", 49, "OldKeyCEK(1) + KeyNo(1) + ProMas(1) + NewKeyEntry(59) [+ SamUID(7)]"},
    {"SAM Change Key PICC", 53, "KeyCompMeth(1) + OldKeyNo(1) + OldKeyV(1) + NewKeyNo(1) + NewKeyV(1) [+ SamUID(7)]"},
    {"SAM Change KUC Entry", 51, "OldKeyNoCLim(1) + RefNoKUC(1) + ProMas(1) + NewKUCEntry(6) [+ SamUID(7)]"},
    {"SAM Disable Crypto", 48, "ProMas(2)"},
    {"SAM Decipher Data", 63, "ReadLength(3) + Data(8-230)"},
    {"SAM Dump Session Key", 57, "None"},
    {"SAM Encipher Data", 64, "Data(1-230)"},
    {"SAM Generate MAC", 62, "Data(1-230)"},
    {"SAM Get Key Entry", 50, "KeyNo(1)"},
    {"SAM Get KUC Entry", 52, "RefNoKUC(1)"},
    {"SAM Get Version", 54, "None"},
    {"SAM Load Init Vector", 58, "InitVector(8)"},
    {"SAM Select Application", 56, "AID(3)"},
    {"SAM Set Logical Channel", 66, "Channel(1)"},
    {"SAM Set Transmission Factor", 67, "TransmissionFactor(1)"},
    {"SAM Verify MAC", 61, "Data(1-230) + MAC(4)"},
};

// Engine command numbers the buttons use.
constexpr uint8_t kSetSamMode = 0;
constexpr uint8_t kAuthenticate = 1;
constexpr uint8_t kGetApplicationIds = 8;
constexpr uint8_t kSelectApplication = 9;
constexpr uint8_t kGetFileIds = 12;
constexpr uint8_t kSetFileSettings = 32;
constexpr uint8_t kInitBlockNumber = 47;
constexpr uint8_t kSamSelectApplication = 56;
constexpr uint8_t kSamTransmissionFactor = 67;

constexpr uint8_t kSamOff = 0;

// Widths and limits count hexadecimal digits, two per byte: 6 digits make a 3-byte application id,
// 32 digits a 16-byte key.
constexpr int kByteFieldWidth = 2;
constexpr int kAppIdLimit = 6;
constexpr int kFileIdLimit = 2;
constexpr int kAccessWidth = 4;
constexpr int kKeyLength = 32;

// Also kept as an entry of the application list, whereas kNoFile is only put into the edit part.
const QString kNoApplication = QStringLiteral("000000");
const QString kNoFile = QStringLiteral("00");
// Both key labels put the shortcut on the letter y, so it stays the same when SamOn and SamOff
// exchange the texts.
const QString kPlainKeyLabel = QStringLiteral("Ke&y(16)");
const QString kSamKeyLabel = QStringLiteral("AuthMode(1)+KeyNoSAM(1)+Ke&yV(1)[+TagUID(7)]");

CReaderConfigApp& App() { return CReaderConfigApp::Instance(); }
const ConnectionState& Connection() { return App().Connection().State(); }

constexpr int kGemel2Rows[] = {catalogue::kRowGemel20, catalogue::kRowGemel21, catalogue::kRowGemel22,
                               catalogue::kRowGemel23, catalogue::kRowGemel2};

// The Data field holds whole bytes: an odd text gets a "0" appended.
void PadToWholeBytes(QLineEdit& field) {
  // Unlike the fields padded on the left, the digit goes to the end, so the bytes already typed
  // keep their places: "ABC" becomes "ABC0".
  if (field.text().size() % 2 != 0) field.setText(field.text() + QLatin1Char('0'));
}

void FillList(QComboBox& list, const std::vector<std::string>& ids) {
  list.clear();
  for (const std::string& id : ids) list.addItem(QString::fromStdString(id));
}

}  // namespace

// The list is filled before its signal is connected, so adding entries does not trigger
// ShowDataHelp; SetDefaults at the end shows the first help text.
CViewDESFire::CViewDESFire(QWidget* parent)
    : CViewBase(pages::kDesfire, true, parent), m_ui(std::make_unique<Ui::CViewDESFire>()) {
  m_ui->setupUi(this);
  LimitEditText(*m_ui->appId, kAppIdLimit);
  LimitEditText(*m_ui->fileId, kFileIdLimit);
  for (const DesfireCommand& command : kCommands) m_ui->command->addItem(QString::fromLatin1(command.item));
  connect(m_ui->command, &QComboBox::currentIndexChanged, this, &CViewDESFire::ShowDataHelp);
  PadFieldsOnFocusLoss();
  ConnectButtons();
  SetDefaults();
}

// Defined here because destroying m_ui needs the complete Ui::CViewDESFire, which the header only
// declares.
CViewDESFire::~CViewDESFire() = default;

void CViewDESFire::ConnectButtons() {
  const std::pair<QAbstractButton*, void (CViewDESFire::*)()> actions[] = {
      {m_ui->send, &CViewDESFire::SendCommand},
      {m_ui->login, &CViewDESFire::Login},
      {m_ui->getAppIds, &CViewDESFire::GetApplicationIds},
      {m_ui->selectApp, &CViewDESFire::SelectApplication},
      {m_ui->getFileIds, &CViewDESFire::GetFileIds},
      {m_ui->setFileSettings, &CViewDESFire::SetFileSettings},
      {m_ui->samOff, &CViewDESFire::SamOff},
      {m_ui->initBn, &CViewDESFire::InitBlockNumber},
      {m_ui->desfire8Sam, &CViewDESFire::SendTransmissionFactor},
  };
  for (const auto& [button, action] : actions) connect(button, &QAbstractButton::clicked, this, action);
  const std::pair<QAbstractButton*, uint8_t> modes[] = {{m_ui->samMode1, 1}, {m_ui->samMode2, 2}, {m_ui->samMode3, 3}};
  for (const auto& [button, mode] : modes) {
    // The init capture copies the mode into each lambda, since the loop's binding no longer exists
    // when the click arrives.
    connect(button, &QAbstractButton::clicked, this, [this, mode = mode] { SamOn(mode); });
  }
}

// The actions join these fields without separators, so each needs its full width for the next one
// to start at the right digit. File id "1" becomes "01" before SetFileSettings puts it in front of
// the communication setting. The key data has no entry and stays as typed.
void CViewDESFire::PadFieldsOnFocusLoss() {
  WhenFocusLeaves(m_ui->keyNo, [this] { PadField(*m_ui->keyNo, kByteFieldWidth); });
  WhenFocusLeaves(m_ui->comSet, [this] { PadField(*m_ui->comSet, kByteFieldWidth); });
  WhenFocusLeaves(m_ui->fileId, [this] { PadField(*m_ui->fileId->lineEdit(), kFileIdLimit); });
  WhenFocusLeaves(m_ui->appId, [this] { PadField(*m_ui->appId->lineEdit(), kAppIdLimit); });
  WhenFocusLeaves(m_ui->access, [this] { PadField(*m_ui->access, kAccessWidth); });
  WhenFocusLeaves(m_ui->data, [this] { PadToWholeBytes(*m_ui->data); });
}

void CViewDESFire::SetDefaults() {
  m_ui->keyNo->setText(QStringLiteral("00"));
  m_ui->keyData->setText(QString(kKeyLength, QLatin1Char('0')));
  m_ui->appId->setEditText(QStringLiteral("000000"));
  m_ui->fileId->setEditText(QStringLiteral("00"));
  m_ui->command->setCurrentIndex(0);
  m_ui->data->clear();
  m_ui->comSet->setText(QStringLiteral("00"));
  m_ui->access->setText(QStringLiteral("EEEE"));
  // Called directly because setCurrentIndex(0) emits no signal when entry 0 is already the current
  // one.
  ShowDataHelp(m_ui->command->currentIndex());
}

void CViewDESFire::ShowDataHelp(int command) {
  // A combo box without a selection reports -1, which clears the help text.
  const bool listed = command >= 0 && command < static_cast<int>(std::size(kCommands));
  m_ui->dataHelp->setText(listed ? QString::fromLatin1(kCommands[command].dataHelp) : QString());
}

void CViewDESFire::WriteSettings(settings::SettingsWriter& writer) const {
  settings::WritePageSection(writer, kSectionName, kSection, *this);
}

void CViewDESFire::LoadSettings(const settings::SettingsSection& section) {
  settings::LoadPageSection(section, kSection, *this);
}

// --- Connection ------------------------------------------------------------

// A reader whose family has the SAM controls is asked to switch its SAM
// off; only a reader that confirms it offers the SAM modes.
void CViewDESFire::UpdateControls() {
  const ConnectionState& state = Connection();
  // The range check stands before Capabilities(), so that the family index is looked up only when
  // it names a row of the catalogue.
  const bool samFamily = state.SerialReaderOpen() && state.familyIndex >= 0 &&
                         state.familyIndex < catalogue::kFamilyCount &&
                         (catalogue::Capabilities(state.familyIndex) & catalogue::kCapSamControls) != 0;
  if (samFamily) {
    const WaitCursor wait;
    if (desfirepage::EchoesMode(SetSamMode(kSamOff).data(), kSamOff, Binary())) {
      for (QWidget* mode : {m_ui->samMode1, m_ui->samMode2, m_ui->samMode3}) mode->setEnabled(true);
      if (Gemel2Reader()) m_ui->desfire8Sam->setEnabled(true);
    }
  } else {
    m_ui->samOff->setEnabled(false);
    m_ui->desfire8Sam->setEnabled(false);
  }
  // Done for every kind of reader, since the ids in the lists were read over the earlier
  // connection.
  ResetLists();
}

bool CViewDESFire::Binary() const { return !Connection().asciiProtocol; }

// True only for the families listed in kGemel2Rows. The result decides whether the desfire8Sam
// control is offered and enters the choice of the transmission factor.
bool CViewDESFire::Gemel2Reader() const {
  const int family = Connection().familyIndex;
  return std::find(std::begin(kGemel2Rows), std::end(kGemel2Rows), family) != std::end(kGemel2Rows);
}

// --- Engine ----------------------------------------------------------------

CViewDESFire::Output CViewDESFire::Run(uint8_t command, const std::string& hex) const {
  std::vector<uint8_t> input = desfirepage::CommandInput(hex, Binary());
  // The engine gets bare pointers without lengths, so the buffer has the library's full reply size
  // and starts zeroed.
  Output output{};
  ReaderDesfireCommand(Connection().reader, command, input.data(), output.data());
  return output;
}

void CViewDESFire::Show(const Output& output) const {
  // A view into `output`, not a copy, so it must not outlive that array.
  const std::string_view reply = desfirepage::ReplyOf(output.data(), Binary());
  App().MainView()->Terminal().TerminalPrintReply(reinterpret_cast<const uint8_t*>(reply.data()),
                                                  static_cast<int>(reply.size()), 0);
}

// The mode travels as hexadecimal text like the data of other commands: mode 2 is sent as "02".
// Whether the reader took it is for the caller to test with EchoesMode.
CViewDESFire::Output CViewDESFire::SetSamMode(uint8_t mode) const { return Run(kSetSamMode, ByteToHex(mode)); }

// Leaves "000000" as the single application and an empty file list with "00" in its edit part.
// Used after a login, a SAM mode change or a new connection state, when ids listed earlier may no
// longer apply.
void CViewDESFire::ResetLists() {
  FillList(*m_ui->appId, {kNoApplication.toStdString()});
  SelectFirstItem(*m_ui->appId);
  m_ui->fileId->clear();
  m_ui->fileId->setEditText(kNoFile);
}

// --- Buttons ---------------------------------------------------------------

void CViewDESFire::SendCommand() {
  const int selected = m_ui->command->currentIndex();
  // Guards the table access below, as the index is -1 when nothing is selected.
  if (selected < 0 || selected >= static_cast<int>(std::size(kCommands))) return;
  const WaitCursor wait;
  Show(Run(kCommands[selected].number, Latin1(m_ui->data->text())));
}

void CViewDESFire::Login() {
  const WaitCursor wait;
  // Key number and key data form one text. Without a SAM, "00" and 32 key digits make 34 digits,
  // the 17 bytes of KeyNoTag(1) + KeyPICC(16); with a SAM, the second field holds the parts named
  // in kSamKeyLabel instead.
  Show(Run(kAuthenticate, Latin1(m_ui->keyNo->text() + m_ui->keyData->text())));
  ResetLists();
}

void CViewDESFire::GetApplicationIds() {
  const WaitCursor wait;
  const Output output = Run(kGetApplicationIds, {});
  Show(output);
  std::vector<std::string> ids = desfirepage::ApplicationIds(output.data(), Binary());
  // Appended last, so the first id the card reported gets selected; when it reported none,
  // "000000" is the only entry and is selected itself.
  ids.push_back(kNoApplication.toStdString());
  FillList(*m_ui->appId, ids);
  SelectFirstItem(*m_ui->appId);
}

// With an active SAM the SAM selects the same application, so that its
// keys belong to the card's application.
void CViewDESFire::SelectApplication() {
  const WaitCursor wait;
  const std::string aid = Latin1(m_ui->appId->currentText());
  // SamOn enables this button once the reader has confirmed a mode, and SamOff disables it, so its
  // state stands for an active SAM.
  const bool samActive = m_ui->samOff->isEnabled();
  CDialogTerminal& terminal = App().MainView()->Terminal();
  // Each remark is set before the Show it belongs to, so that the two replies can be told apart in
  // the terminal.
  if (samActive) terminal.TerminalSetRemark("Tag ");
  Show(Run(kSelectApplication, aid));
  if (samActive) {
    const Output sam = Run(kSamSelectApplication, aid);
    terminal.TerminalSetRemark("SAM ");
    Show(sam);
  }
  // The listed files belong to the application selected before, so the list is emptied.
  m_ui->fileId->clear();
  m_ui->fileId->setEditText(kNoFile);
}

void CViewDESFire::GetFileIds() {
  const WaitCursor wait;
  const Output output = Run(kGetFileIds, {});
  Show(output);
  std::vector<std::string> ids = desfirepage::FileIds(output.data(), Binary());
  // Sorted as text, which for ids of equal width and letter case is also their numeric order.
  std::sort(ids.begin(), ids.end());
  FillList(*m_ui->fileId, ids);
  if (ids.empty()) {
    // SelectFirstItem would leave the edit part blank for an empty list, but SetFileSettings takes
    // the file number from it.
    m_ui->fileId->setEditText(kNoFile);
  } else {
    SelectFirstItem(*m_ui->fileId);
  }
}

void CViewDESFire::SetFileSettings() {
  const WaitCursor wait;
  // The order is that of the "Set File Settings" row: FileNo(1) + ComSet(1) + Access(2). The
  // defaults "00", "00" and "EEEE" give "0000EEEE", four bytes.
  Show(Run(kSetFileSettings,
           Latin1(m_ui->fileId->currentText() + m_ui->comSet->text() + m_ui->access->text())));
}

// Changes the controls without testing the reply, whereas SamOn enables and disables its buttons
// only after the mode's echo.
void CViewDESFire::SamOff() {
  const WaitCursor wait;
  m_ui->samOff->setEnabled(false);
  for (QWidget* mode : {m_ui->samMode1, m_ui->samMode2, m_ui->samMode3}) mode->setEnabled(true);
  m_ui->keyLabel->setText(kPlainKeyLabel);
  Show(SetSamMode(kSamOff));
  ResetLists();
}

// A mode the SAM does not confirm is undone at once.
void CViewDESFire::SamOn(uint8_t mode) {
  const WaitCursor wait;
  // The block number and the transmission factor are set before the mode is requested. The output
  // of both is dropped, so the terminal shows only the reply to the mode.
  Run(kInitBlockNumber, {});
  SendTransmissionFactor();
  m_ui->keyLabel->setText(kSamKeyLabel);
  const Output output = SetSamMode(mode);
  Show(output);
  if (desfirepage::EchoesMode(output.data(), mode, Binary())) {
    // From here on SelectApplication addresses the SAM too. The mode buttons are disabled, so
    // another mode can be chosen only after SamOff has enabled them again.
    m_ui->samOff->setEnabled(true);
    for (QWidget* button : {m_ui->samMode1, m_ui->samMode2, m_ui->samMode3}) button->setEnabled(false);
  } else {
    // The output is not shown, so the reply to the refused mode stays the last one in the
    // terminal.
    SetSamMode(kSamOff);
  }
  ResetLists();
}

void CViewDESFire::InitBlockNumber() {
  const WaitCursor wait;
  Show(Run(kInitBlockNumber, {}));
}

// Serves both the desfire8Sam control and SamOn, and prints nothing in either case. The clicked
// signal comes after the control has toggled, so isChecked() already gives the new choice.
void CViewDESFire::SendTransmissionFactor() {
  const WaitCursor wait;
  Run(kSamTransmissionFactor,
      ByteToHex(desfirepage::TransmissionFactor(Gemel2Reader(), m_ui->desfire8Sam->isChecked())));
}
