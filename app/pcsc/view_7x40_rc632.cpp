/*
 * Shows the RC632 registers as an editable list and sends the list back. Reads and writes go
 * through the channel's escape call, while field and antenna changes reconnect directly and
 * transmit an APDU. The antenna and tag type selected at the moment of the call decide which
 * values are meant, so changing either one leads to a new read. Without a channel these actions do
 * nothing, so SetChannel has to come before SetUpAntennas.
 */
#include "pcsc/view_7x40_rc632.h"

#include <QCoreApplication>

#include "connection/page_table.h"
#include "core/hex/hex_convert.h"
#include "core/pcsc/pcsc_channel.h"
#include "core/pcsc/rc632_escape.h"
#include "core/register/register_catalogue.h"
#include "shell/message_boxes.h"
#include "shell/wait_cursor.h"
#include "ui_view_7x40_rc632.h"

namespace {

constexpr int kRegisterColumnWidth = 126;
constexpr int kValueColumnWidth = 40;

// Success, or a removed card: the reader's own commands do not need one.
bool WentThrough(pcsc::Result result) { return result == pcsc::kSuccess || result == pcsc::kRemovedCard; }

QString RegisterText(uint8_t reg) {
  // The bound is checked before the catalogue is asked, so an address past its end is listed as
  // "Unknown".
  const QString name = reg < catalogue::kRc632RegisterCount ? QString::fromLatin1(catalogue::Rc632RegisterName(reg))
                                                            : QStringLiteral("Unknown");
  return QString::fromStdString(ByteToHex(reg)) + QLatin1Char(' ') + name;
}

}  // namespace

CView7x40RC632::CView7x40RC632(QWidget* parent)
    : CViewBase(pages::kRc632, false, parent), m_ui(std::make_unique<Ui::CView7x40RC632>()) {
  m_ui->setupUi(this);
  m_ui->registerList->setColumnWidth(0, kRegisterColumnWidth);
  m_ui->registerList->setColumnWidth(1, kValueColumnWidth);
  connect(m_ui->readButton, &QPushButton::clicked, this, &CView7x40RC632::Read);
  connect(m_ui->writeButton, &QPushButton::clicked, this, &CView7x40RC632::Write);
  connect(m_ui->antennaOnButton, &QPushButton::clicked, this, &CView7x40RC632::AntennaOn);
  connect(m_ui->antennaOffButton, &QPushButton::clicked, this, &CView7x40RC632::AntennaOff);
  // Connected after the form is set up, so filling the combo boxes there starts no read. The index
  // the signal carries is dropped, as Read asks the box itself.
  connect(m_ui->tagTypeCombo, &QComboBox::currentIndexChanged, this, &CView7x40RC632::Read);
  connect(m_ui->antennaCombo, &QComboBox::currentIndexChanged, this, &CView7x40RC632::ChangeAntenna);
}

CView7x40RC632::~CView7x40RC632() = default;

void CView7x40RC632::SetUpAntennas(int count, int selection) {
  // Clearing, filling and selecting each can change the current index, and without the flag
  // ChangeAntenna would switch the reader's antenna every time.
  m_fillingAntennas = true;
  m_ui->antennaCombo->clear();
  for (int i = 0; i < count; ++i) m_ui->antennaCombo->addItem(QStringLiteral("Antenna %1").arg(i));
  // With two antennas a selection of 5 falls back to 0; with no antennas the index becomes -1.
  if (selection < 0 || selection >= count) selection = 0;
  m_ui->antennaCombo->setCurrentIndex(count > 0 ? selection : -1);
  m_fillingAntennas = false;
  Read();
}

// The antenna list index; FFh without a selection.
uint8_t CView7x40RC632::SelectedAntenna() const { return static_cast<uint8_t>(m_ui->antennaCombo->currentIndex()); }

void CView7x40RC632::Report(const char* text) {
  Boxes().Message(QCoreApplication::applicationName(), QString::fromLatin1(text));
}

void CView7x40RC632::Read() {
  if (!m_channel) return;
  const WaitCursor wait;
  std::vector<uint8_t> answer;
  const uint8_t antenna = SelectedAntenna();
  const pcsc::Result result =
      m_channel->Rc632Escape(pcsc::rc632::kRead, {&antenna, 1}, pcsc::kRc632ReadCapacity, answer);
  // On failure the list keeps the values it had, as it is cleared only after this check.
  if (!WentThrough(result)) {
    Report("Error reading RC632 register values.");
    return;
  }
  // Painting is held back so that the list is redrawn once, not for each row.
  m_ui->registerList->setUpdatesEnabled(false);
  m_ui->registerList->clear();
  for (const auto& [reg, value] : pcsc::rc632::RegistersOfTagType(answer, m_ui->tagTypeCombo->currentIndex())) {
    AppendRow(reg, value);
  }
  m_ui->registerList->setUpdatesEnabled(true);
}

void CView7x40RC632::AppendRow(uint8_t reg, uint8_t value) {
  // The tree owns the item from here on and deletes it when the list is cleared.
  auto* item = new QTreeWidgetItem(m_ui->registerList);
  item->setText(0, RegisterText(reg));
  item->setText(CListCtrlEditSubItem::kValueColumn, QString::fromStdString(ByteToHex(value)));
  // Write takes the address from this data; the text in column 0 is for display only.
  item->setData(0, Qt::UserRole, reg);
}

// Sends every listed row, edited or not, with the value cut to one byte. The registers are not
// read back afterwards, so the list goes on showing what was typed.
void CView7x40RC632::Write() {
  if (!m_channel) return;
  const WaitCursor wait;
  pcsc::rc632::RegisterValues values;
  for (int i = 0; i < m_ui->registerList->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = m_ui->registerList->topLevelItem(i);
    values.emplace_back(static_cast<uint8_t>(item->data(0, Qt::UserRole).toUInt()),
                        static_cast<uint8_t>(HexToNumber(item->text(CListCtrlEditSubItem::kValueColumn).toStdString())));
  }
  std::vector<uint8_t> answer;
  const auto payload = pcsc::rc632::WritePayload(SelectedAntenna(), m_ui->tagTypeCombo->currentIndex(), values);
  if (!WentThrough(m_channel->Rc632Escape(pcsc::rc632::kWrite, payload, pcsc::kRc632ReadCapacity, answer))) {
    Report("Error writing RC632 register values.");
  }
}

// The callers have checked m_channel. The reply's bytes are dropped, and only the two results
// count.
bool CView7x40RC632::ReconnectAndSend(const std::string& apdu) {
  if (!WentThrough(m_channel->ReconnectDirect())) return false;
  uint8_t reply[kApduReplyCapacity];
  uint32_t length = kApduReplyCapacity;
  return WentThrough(m_channel->Transmit(apdu, reply, length));
}

void CView7x40RC632::SwitchField(const char* apdu, const char* failureText) {
  if (!m_channel) return;
  const WaitCursor wait;
  if (!ReconnectAndSend(apdu)) Report(failureText);
}

void CView7x40RC632::AntennaOn() { SwitchField(pcsc::rc632::kFieldOnApdu, "Error activating RFID field."); }

void CView7x40RC632::AntennaOff() { SwitchField(pcsc::rc632::kFieldOffApdu, "Error deactivating RFID field."); }

void CView7x40RC632::ChangeAntenna(int index) {
  // A negative index means no selection, for which there is no antenna to switch to.
  if (m_fillingAntennas || !m_channel || index < 0) return;
  const WaitCursor wait;
  if (!ReconnectAndSend(pcsc::rc632::AntennaSelectApdu(index))) {
    Report("Error switching antenna.");
    return;
  }
  // The listed values belong to the previous antenna until they are read again.
  Read();
}
