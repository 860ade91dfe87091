/*
 * Opens and closes the reader and shows the outcome as tabs, labels and tool windows. A toggle
 * stops the terminal's polling, lets connection management open or close over serial or PC/SC, and
 * inserts the tabs that fit the reader found. Success and failure both end in FinishToggle(),
 * which brings the windows in line with the connection state and resumes polling. The pages are
 * created once and reused; opening and closing just adds them to the tab control and takes them
 * out.
 */
#include "shell/reader_config_view.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTabBar>

#include "connection/comm_settings.h"
#include "connection/connection_manager.h"
#include "connection/page_table.h"
#include "connection/select_station_id.h"
#include "connection/serial_tools.h"
#include "connection/set_timeout.h"
#include "pages/view_desfire.h"
#include "pages/view_firmware.h"
#include "pages/view_iso_commands.h"
#include "pages/view_jewel_tag.h"
#include "pages/view_key_management.h"
#include "pages/view_ksw.h"
#include "pages/view_my_ds.h"
#include "pages/view_operations.h"
#include "pages/view_ticketing.h"
#include "pages/view_wiegand.h"
#include "pcsc/pcsc_status.h"
#include "pcsc/view_7x40_rc632.h"
#include "register/view_register.h"
#include "shell/artwork.h"
#include "shell/message_boxes.h"
#include "shell/wait_cursor.h"
#include "terminal/dialog_terminal.h"
#include "ui_reader_config_view.h"

namespace {

// A row's index is also the index of its page in m_pages, which InsertTab() uses to find the tab
// text. RegisterPage() and Rc632Page() cast the first and last page, so those two rows must keep
// their places.
struct PageSpec {
  const char* tabText;
  CViewBase* (*create)(QWidget* parent);
};

// A constructor has no address to store in a table; an instance of this function has one.
template <typename Page>
CViewBase* Create(QWidget* parent) {
  return new Page(parent);
}

// The twelve pages in creation order, with their tab texts.
constexpr PageSpec kPageSpecs[] = {
    {"Register", &Create<CViewRegister>},
    {"Std. Operations", &Create<CViewOperations>},
    {"ISO Commands", &Create<CViewIsoCommands>},
    {"KSW", &Create<CViewKSW>},
    {"Ticketing", &Create<CViewTicketing>},
    {"DESFire", &Create<CViewDESFire>},
    {"my-d", &Create<CViewMyDS>},
    {"Wiegand", &Create<CViewWiegand>},
    {"Jewel", &Create<CViewJewelTag>},
    {"Key Man.", &Create<CViewKeyManagement>},
    {"Firmware", &Create<CViewFirmware>},
    {"Register", &Create<CView7x40RC632>},
};

constexpr std::string_view kBootloaderPrefix = "Bootloader";

}  // namespace

CReaderConfigView::CReaderConfigView(ConnectionManager& connection, const std::string& macroFilePath, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::CReaderConfigView>()), m_connection(connection) {
  m_ui->setupUi(this);
  QPalette band = m_ui->logoBand->palette();
  band.setColor(QPalette::Window, Qt::white);
  m_ui->logoBand->setPalette(band);
  m_ui->logoWordMark->setPixmap(LogoWordMark());
  m_ui->logoReader->setPixmap(LogoReader());

  m_terminal = new CDialogTerminal(connection, macroFilePath, this);
  // Terminal and serial tools need each other: the terminal is built first and learns of the
  // serial tools through the setter below.
  m_serialTools = new CSerialTools(connection, *m_terminal, this);
  m_terminal->SetSerialTools(m_serialTools);
  m_terminal->SetReopen([this] { Reopen(); });
  m_terminal->SetDeviceLost([this] { CloseLostDevice(); });
  m_serialTools->SetReopen([this] { Reopen(); });
  m_pcscState = new CPCSCStatus(connection.Pcsc(), this);
  m_terminal->SetPcscChannel(connection.Pcsc());

  CreatePages();
  // Reads the last entry of m_pages, so the pages must have been created.
  Rc632Page().SetChannel(&connection.Pcsc());
  connect(m_ui->tabControl, &QTabWidget::currentChanged, this, &CReaderConfigView::currentPageChanged);
  m_terminal->TerminalRefreshCommands();
  m_terminal->TerminalStartPolling();
}

CReaderConfigView::~CReaderConfigView() {
  // The child windows are still alive in this body. Both pollers stop first, so that neither
  // touches the connection while it closes.
  m_terminal->TerminalStopPolling();
  m_pcscState->StopPolling();
  m_connection.CloseAtExit();
}

void CReaderConfigView::CreatePages() {
  for (const PageSpec& spec : kPageSpecs) {
    CViewBase* page = spec.create(this);
    page->setObjectName(QString::fromLatin1(page->metaObject()->className()));
    // A child not hidden explicitly would appear together with the view, outside the tab control.
    page->hide();
    connect(page, &CViewBase::applyButtonRequested, this, &CReaderConfigView::applyButtonRequested);
    m_pages.push_back(page);
  }
}

CViewBase* CReaderConfigView::CurrentPage() const {
  return qobject_cast<CViewBase*>(m_ui->tabControl->currentWidget());
}

CViewRegister& CReaderConfigView::RegisterPage() const { return *static_cast<CViewRegister*>(m_pages.front()); }

CView7x40RC632& CReaderConfigView::Rc632Page() const { return *static_cast<CView7x40RC632*>(m_pages.back()); }

void CReaderConfigView::InsertTab(uint32_t pageBit) {
  for (size_t i = 0; i < m_pages.size(); ++i) {
    if (m_pages[i]->PageBit() == pageBit) {
      // The tab control becomes the page's parent; m_pages goes on pointing to it.
      m_ui->tabControl->addTab(m_pages[i], QString::fromLatin1(kPageSpecs[i].tabText));
      return;
    }
  }
}

// --- Connection toggle -----------------------------------------------------

void CReaderConfigView::ToggleConnection() {
  const WaitCursor wait;
  // FinishToggle() restarts polling and sets the background receive mode again, also after a
  // failed open.
  m_terminal->TerminalStopPolling();
  m_connection.SetReceiveMode(kReceiveExchange);
  if (m_connection.State().pcscMode) {
    if (m_connection.State().readerOpen) {
      ClosePcsc();
    } else {
      OpenPcsc();
    }
  } else {
    if (m_connection.State().readerOpen) {
      m_serialTools->hide();
      m_connection.CloseSerial();
    } else {
      OpenSerial();
    }
  }
  FinishToggle();
}

void CReaderConfigView::ReportProbe(void* view, int32_t baudRate, uint8_t protocol) {
  // The observer is a plain function with a context pointer; OpenSerial() passes the view itself.
  emit static_cast<CReaderConfigView*>(view)->probing(baudRate, protocol);
  // Detection takes seconds: keep the windows painted, but take no input.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CReaderConfigView::OpenSerial() {
  std::optional<ReaderPortSettings> manual;
  if (!m_autoDetect) manual = m_manualSettings;
  // A manual choice holds for one open: the next one, Reopen() included, detects again. The
  // settings themselves stay as the dialog's starting values.
  m_autoDetect = true;
  const auto chooseStation = [this](std::span<const uint8_t> stations) {
    CSelectStationID dialog(stations, this);
    dialog.exec();
    return dialog.Station();
  };
  ReaderSetProbeObserver(&CReaderConfigView::ReportProbe, this);
  const auto identification = m_connection.OpenSerial(manual, chooseStation);
  // Removed before the early return, so that a failed open leaves no observer behind either.
  ReaderSetProbeObserver(nullptr, nullptr);
  if (!identification) return;

  const std::string& version = identification->version;
  // A version such as "Bootloader 1.0" brings the firmware page whatever the family's page bits
  // say.
  if (version.starts_with(kBootloaderPrefix)) InsertTab(pages::kFirmware);
  const uint32_t pageBits = pages::kPageBitsOfFamily[static_cast<size_t>(m_connection.State().familyIndex)];
  // The family decides which pages appear, the order table where: page bits 0x5 with an order of
  // 0x4, 0x2, 0x1 give the tabs 0x4 and 0x1.
  for (uint32_t bit : pages::kSerialTabOrder) {
    if (pageBits & bit) InsertTab(bit);
  }
  m_serialTools->show();
  setFocus();
  ShowIdentification(version, identification->deviceId);
}

void CReaderConfigView::OpenPcsc() {
  const auto identity = m_connection.OpenPcsc();
  if (!identity) return;
  ShowIdentification(identity->firmware, identity->deviceId);
  m_pcscState->show();
  if (identity->rc632Antennas) Rc632Page().SetUpAntennas(*identity->rc632Antennas, 0);
  // PC/SC families have their own rows, offset in the shared table: if the first were row 10,
  // family 2 would read row 12.
  const size_t row = static_cast<size_t>(pages::kPcscFirstRow + m_connection.State().familyIndex);
  if (pages::kPageBitsOfFamily[row] & pages::kRc632) InsertTab(pages::kRc632);
}

void CReaderConfigView::ClosePcsc() {
  // Polling ends before the channel it uses is closed.
  m_pcscState->StopPolling();
  m_pcscState->hide();
  setFocus();
  m_connection.ClosePcsc();
}

void CReaderConfigView::ShowIdentification(const std::string& version, const std::string& deviceId) {
  // Empty and placeholder values leave the label as it was; they do not clear it.
  if (!version.empty() && version != "Unknown") {
    m_ui->firmwareLabel->setText(QStringLiteral("Firmware: ") + QString::fromLatin1(version.c_str()));
  }
  if (!deviceId.empty() && deviceId != "N/A") {
    m_ui->deviceIdLabel->setText(QStringLiteral("Device ID: ") + QString::fromLatin1(deviceId.c_str()));
  }
}

void CReaderConfigView::UpdatePages() {
  for (int i = 0; i < m_ui->tabControl->count(); ++i) {
    // The cast holds because InsertTab() alone fills the tab control, and from m_pages.
    static_cast<CViewBase*>(m_ui->tabControl->widget(i))->UpdateControls();
  }
}

void CReaderConfigView::ShowTabs() {
  m_ui->logoBand->hide();
  m_ui->tabControl->setCurrentIndex(0);
  m_ui->tabControl->show();
}

void CReaderConfigView::ShowLogo() {
  m_ui->tabControl->hide();
  // clear() removes the tabs without deleting the pages, which the next open inserts again.
  m_ui->tabControl->clear();
  for (CViewBase* page : m_pages) page->hide();
  m_ui->logoBand->show();
  m_ui->firmwareLabel->clear();
}

void CReaderConfigView::FinishToggle() {
  // Must precede ShowLogo(): after a close the tabs are still there, so their pages can adjust to
  // the closed state before they are taken out.
  UpdatePages();
  if (!m_connection.State().readerOpen) {
    ShowLogo();
  } else if (m_ui->tabControl->count() > 0) {
    ShowTabs();
  }
  m_terminal->TerminalRefreshCommands();
  m_serialTools->UpdateOptions();
  m_pcscState->UpdateForConnection(m_connection.State());
  setFocus();
  RegisterPage().SetHasSettingsToApply(false);
  // Directly connected slots, such as the edit register's update, finish before polling resumes.
  emit connectionToggled();
  m_connection.SetReceiveMode(kReceiveBackground);
  m_terminal->TerminalStartPolling();
}

void CReaderConfigView::OpenReaderManually() {
  CCommSettings dialog(m_manualSettings, this);
  if (dialog.exec() != QDialog::Accepted) return;
  m_manualSettings = dialog.Settings();
  m_autoDetect = false;
  ToggleConnection();
}

void CReaderConfigView::Reopen() {
  const WaitCursor wait;
  ToggleConnection();
  ToggleConnection();
}

void CReaderConfigView::CloseLostDevice() {
  // Fetched while the connection still describes the lost device. The toggle closes only because
  // the reader is open; called on a closed one, it would open. The modal box comes last, when the
  // reader is already closed.
  const QString message = m_connection.DeviceLostMessage();
  ToggleConnection();
  Boxes().Error(message);
  emit deviceListOutdated();
}

void CReaderConfigView::ResetCommunication() {
  const WaitCursor wait;
  m_connection.ResetCommunication();
}

void CReaderConfigView::ClearIdentification() {
  m_ui->firmwareLabel->clear();
  m_ui->deviceIdLabel->clear();
}

void CReaderConfigView::SetCommunicationTimeout() {
  CSetTimeout dialog(m_connection.Timeout(), this);
  if (dialog.exec() == QDialog::Accepted) m_connection.SetTimeout(dialog.Timeout());
}
