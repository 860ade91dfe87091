#include "pages/view_desfire.h"

#include <QComboBox>
#include <array>

#include "connection/page_table.h"
#include "pages/page_controls.h"
#include "settings/page_section.h"
#include "ui_view_desfire.h"

namespace {

using settings::EntryKind;

constexpr std::string_view kSectionName = "DESFire";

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

struct DesfireCommand {
  const char* item;
  const char* dataHelp;  // what the Data field holds for the command
};

constexpr DesfireCommand kCommands[] = {
    {"Abort Transaction", "None"},
    {"Authenticate", "KeyNoTag(1) + KeyPICC(16) / KeyNoTag(1) + AuthMode(1) + KeyNoSAM(1) + KeyV(1) [+ TagUID(7)]"},
    {"Change File Settings", "NewComSet(1) + NewAccess(2)"},
    {"Change Key",
     "KeyNoTag(1) + KeySettings(1) + NewKey(16) + OldKey(16) / KeyNoTag(1) + KeyCompMeth(1) + OldKeyNoTag(1) + "
     "OldKeyV(1) + NewKeyNo(1) + NewKeyV(1) [+ TagUID(7)]"},
    {"Change Key Settings", "KeySettings(1)"},
    {"Clear Record File", "FileNo(1)"},
    {"Commit Transaction", "None"},
    {"Create Application", "AID(3) + KeySettings(1) + NumKeys(1)"},
    {"Create Backup Data File", "FileSize(3)"},
    {"Create Cyclic Record File", "RecSize(3) + NumRec(3)"},
    {"Create Linear Record File", "RecSize(3) + NumRec(3)"},
    {"Create Standard Data File", "FileSize(3)"},
    {"Create Value File", "LimitLow(4) + LimitUp(4) + Value(4) + LimitedCredit(1)"},
    {"Credit", "Data(4)"},
    {"Debit", "Data(4)"},
    {"Delete Application", "AID(3)"},
    {"Delete File", "FileNo(1)"},
    {"Format PICC", "None"},
    {"Get Application IDs", "None"},
    {"Get File IDs", "None"},
    {"Get File Settings", "FileNo(1)"},
    {"Get Key Settings", "None"},
    {"Get Key Version", "KeyNoTag(1)"},
    {"Get Value", "None"},
    {"Get Version", "None"},
    {"Init PCB Block Number", "None"},
    {"Limited Credit", "Data(4)"},
    {"Read Data", "Offset(3) + Length(3)"},
    {"Read Records", "RecSize(3) + Offset(3) + Length(3)"},
    {"Select Application", "AID(3)"},
    {"Set File Settings", "FileNo(1) + ComSet(1) + Access(2)"},
    {"Write Data", "Offset(3) + Data(1-230)"},
    {"Write Records", "Offset(3) + Records(3) + Data(1-230)"},
    {"SAM Authenticate Host", "AuthMode(1) + KeyNo(1) + KeyV(1) + Key(16) [+ SamUID(7)]"},
    {"SAM Authenticate PICC 1", "AuthMode(1) + KeyNo(1) + KeyV(1) + EncRndB(8) [+ TagUID(7)]"},
    {"SAM Authenticate PICC 2", "EncRndA'(8)"},
    {"SAM Change Key Entry", "OldKeyCEK(1) + KeyNo(1) + ProMas(1) + NewKeyEntry(59) [+ SamUID(7)]"},
    {"SAM Change Key PICC", "KeyCompMeth(1) + OldKeyNo(1) + OldKeyV(1) + NewKeyNo(1) + NewKeyV(1) [+ SamUID(7)]"},
    {"SAM Change KUC Entry", "OldKeyNoCLim(1) + RefNoKUC(1) + ProMas(1) + NewKUCEntry(6) [+ SamUID(7)]"},
    {"SAM Disable Crypto", "ProMas(2)"},
    {"SAM Decipher Data", "ReadLength(3) + Data(8-230)"},
    {"SAM Dump Session Key", "None"},
    {"SAM Encipher Data", "Data(1-230)"},
    {"SAM Generate MAC", "Data(1-230)"},
    {"SAM Get Key Entry", "KeyNo(1)"},
    {"SAM Get KUC Entry", "RefNoKUC(1)"},
    {"SAM Get Version", "None"},
    {"SAM Load Init Vector", "InitVector(8)"},
    {"SAM Select Application", "AID(3)"},
    {"SAM Set Logical Channel", "Channel(1)"},
    {"SAM Set Transmission Factor", "TransmissionFactor(1)"},
    {"SAM Verify MAC", "Data(1-230) + MAC(4)"},
};

constexpr int kAppIdLimit = 6;
constexpr int kFileIdLimit = 2;
constexpr int kKeyLength = 32;

}  // namespace

CViewDESFire::CViewDESFire(QWidget* parent)
    : CViewBase(pages::kDesfire, true, parent), m_ui(std::make_unique<Ui::CViewDESFire>()) {
  m_ui->setupUi(this);
  LimitEditText(*m_ui->appId, kAppIdLimit);
  LimitEditText(*m_ui->fileId, kFileIdLimit);
  for (const DesfireCommand& command : kCommands) m_ui->command->addItem(QString::fromLatin1(command.item));
  connect(m_ui->command, &QComboBox::currentIndexChanged, this, &CViewDESFire::ShowDataHelp);
  SetDefaults();
}

CViewDESFire::~CViewDESFire() = default;

void CViewDESFire::SetDefaults() {
  m_ui->keyNo->setText(QStringLiteral("00"));
  m_ui->keyData->setText(QString(kKeyLength, QLatin1Char('0')));
  m_ui->appId->setEditText(QStringLiteral("000000"));
  m_ui->fileId->setEditText(QStringLiteral("00"));
  m_ui->command->setCurrentIndex(0);
  m_ui->data->clear();
  m_ui->comSet->setText(QStringLiteral("00"));
  m_ui->access->setText(QStringLiteral("EEEE"));
  ShowDataHelp(m_ui->command->currentIndex());
}

void CViewDESFire::ShowDataHelp(int command) {
  const bool listed = command >= 0 && command < static_cast<int>(std::size(kCommands));
  m_ui->dataHelp->setText(listed ? QString::fromLatin1(kCommands[command].dataHelp) : QString());
}

void CViewDESFire::WriteSettings(settings::SettingsWriter& writer) const {
  settings::WritePageSection(writer, kSectionName, kSection, *this);
}

void CViewDESFire::LoadSettings(const settings::SettingsSection& section) {
  settings::LoadPageSection(section, kSection, *this);
}
