/*
 * Lets the user pick a baud rate and protocol with radio buttons, working on a private copy of the
 * settings passed in. The constructor first brings that copy to values the buttons can show;
 * ConnectRadioButtons then checks the matching buttons and makes each click write back to the
 * copy.
 */
#include "connection/comm_settings.h"

#include <array>

#include "readerlib/baud_rates.h"
#include "shell/title_width.h"
#include "ui_comm_settings.h"

CCommSettings::CCommSettings(const ReaderPortSettings& settings, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CCommSettings>()), m_settings(settings) {
  m_ui->setupUi(this);
  FitWindowToTitle(*this);
  if (m_settings.protocol != kProtocolAscii) m_settings.protocol = kProtocolBinary;
  if (ReaderBaudCode(m_settings.baudRate) < 0) m_settings.baudRate = kReaderBaudRates.front().baudRate;
  ConnectRadioButtons();
}

CCommSettings::~CCommSettings() = default;

void CCommSettings::ConnectRadioButtons() {
  // Must follow the order of kReaderBaudRates, because the loop pairs button and rate by index. A
  // table with more than seven rows would run past this array.
  const std::array<QRadioButton*, 7> baudButtons = {m_ui->baud9600,  m_ui->baud19200,  m_ui->baud38400,
                                                    m_ui->baud57600, m_ui->baud115200, m_ui->baud230400,
                                                    m_ui->baud460800};
  for (size_t i = 0; i < kReaderBaudRates.size(); ++i) {
    const int32_t rate = kReaderBaudRates[i].baudRate;
    baudButtons[i]->setChecked(rate == m_settings.baudRate);
    // The rate is captured by value, as the loop variable is gone when the click arrives.
    connect(baudButtons[i], &QRadioButton::clicked, this, [this, rate] { m_settings.baudRate = rate; });
  }
  m_ui->asciiMode->setChecked(m_settings.protocol == kProtocolAscii);
  m_ui->binaryMode->setChecked(m_settings.protocol == kProtocolBinary);
  connect(m_ui->asciiMode, &QRadioButton::clicked, this, [this] { m_settings.protocol = kProtocolAscii; });
  connect(m_ui->binaryMode, &QRadioButton::clicked, this, [this] { m_settings.protocol = kProtocolBinary; });
}
