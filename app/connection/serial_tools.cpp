/*
 * Turns clicks in the tool window into named reader commands. Most buttons pass through Send,
 * which picks the terminal or a direct library call by the Log Timing box; Reset calls the owner's
 * callback instead. The highspeed select first builds a payload from the radio buttons, the card
 * family and the protocol. Connection state is read afresh from the ConnectionManager at each use,
 * so the owner calls UpdateOptions and EnableSupportedCommands after a change to bring the widgets
 * into line.
 */
#include "connection/serial_tools.h"

#include <readerlib/reader.h>

#include <cstdio>

#include "connection/connection_manager.h"
#include "core/register/register_catalogue.h"
#include "shell/wait_cursor.h"
#include "terminal/dialog_terminal.h"
#include "ui_serial_tools.h"

namespace {

// Speed bytes of the highspeed select for 106, 212, 424 and 848 kBaud.
constexpr std::array<uint8_t, 4> kSpeedBytes = {0x00, 0x02, 0x04, 0x08};
// Joined to the speed byte by OR, so the rate stays readable in the low bits: 0x08 becomes 0x88
// for a family with the highspeed capability.
constexpr uint8_t kExtendedSpeedBit = 0x80;

}  // namespace

CSerialTools::CSerialTools(const ConnectionManager& connection, CDialogTerminal& terminal, QWidget* parent)
    : QWidget(parent, Qt::Tool),
      m_ui(std::make_unique<Ui::CSerialTools>()),
      m_connection(connection),
      m_terminal(terminal) {
  m_ui->setupUi(this);
  m_ui->selectButton->setToolTip(QStringLiteral("Selects a card in the field and shows its serial number."));
  m_ui->antennaOnButton->setToolTip(QStringLiteral("Switches the antenna field on."));
  m_ui->antennaOffButton->setToolTip(QStringLiteral("Switches the antenna field off."));
  m_ui->resetButton->setToolTip(QStringLiteral("Resets the reader and opens it again."));
  m_ui->continuousReadButton->setToolTip(QStringLiteral("Reads every card that enters the field."));
  m_ui->stopContinuousReadButton->setToolTip(QStringLiteral("Stops the continuous read mode."));
  m_ui->highspeedSelectButton->setToolTip(QStringLiteral("Selects a card at the chosen bit rate."));
  m_ui->debugOutput->setToolTip(QStringLiteral("Shows the frames exchanged with the reader in the terminal."));
  m_ui->logTiming->setToolTip(QStringLiteral("Waits for each reply and shows its response time."));
  m_ui->broadcast->setToolTip(QStringLiteral("Addresses every reader on the line (binary protocol)."));
  // Both calls reach into the form's widgets, so they must come after setupUi.
  ConnectButtons();
  UpdateOptions();
}

CSerialTools::~CSerialTools() = default;

void CSerialTools::ConnectButtons() {
  const CommandButton commandButtons[] = {
      {m_ui->selectButton, "select"},          {m_ui->continuousReadButton, "continuous read"},
      {m_ui->stopContinuousReadButton, "."},   {m_ui->antennaOnButton, "antenna on"},
      {m_ui->antennaOffButton, "antenna off"},
  };
  for (const CommandButton& entry : commandButtons) {
    // The lambda copies the pointer, not the table entry. The table is gone when this method
    // returns, but the string literals it points to last as long as the program.
    const char* command = entry.command;
    connect(entry.button, &QPushButton::clicked, this, [this, command] { SendFromButton(command); });
  }
  connect(m_ui->highspeedSelectButton, &QPushButton::clicked, this, &CSerialTools::SendHighspeedSelect);
  connect(m_ui->resetButton, &QPushButton::clicked, this, [this] {
    // Calling an empty std::function throws, so the button does nothing until SetReopen has
    // supplied a callback.
    if (m_reopen) m_reopen();
  });
  // The clicked signal comes from the user alone. SetDebugOutput uses setChecked, which does not
  // emit it, so setting the box from code leaves the reader's trace setting untouched.
  connect(m_ui->debugOutput, &QCheckBox::clicked, this, [this](bool checked) {
    if (m_connection.State().readerOpen) ReaderSetTrace(m_connection.State().reader, checked ? 1 : 0);
  });
  connect(m_ui->logTiming, &QCheckBox::clicked, this, [this](bool checked) {
    if (checked) m_terminal.TerminalPrint("Log Timing only works within the Terminal.", kColourBlue);
  });
}

// The terminal path takes the same command and data as the direct one. The wait cursor lives until
// the method returns and so covers either call.
void CSerialTools::Send(const char* command, const void* data, int length) {
  const WaitCursor wait;
  if (LogTiming()) {
    m_terminal.TerminalExecute(command, data, length);
  } else {
    ReaderSendCommand(m_connection.State().reader, command, data, length);
  }
}

void CSerialTools::SendFromButton(const char* command) { Send(command, "", 0); }

void CSerialTools::SendHighspeedSelect() {
  const ConnectionState& state = m_connection.State();
  // The enum value is the index into the table, so Speed, kSpeedBytes and SpeedButtons must keep
  // the same order. A rate inserted in one of them alone would send the wrong byte.
  uint8_t speed = kSpeedBytes[static_cast<size_t>(HighspeedSpeed())];
  // A negative family index is ruled out first, so the catalogue is asked only with an index of
  // zero or more.
  if (state.familyIndex >= 0 && (catalogue::Capabilities(state.familyIndex) & catalogue::kCapHighspeedBit)) {
    speed |= kExtendedSpeedBit;
  }
  if (state.asciiProtocol) {
    // Two hexadecimal digits and the terminating zero. The ASCII protocol gets the byte as text,
    // so 0x88 goes out as "88" with length 2, while the binary protocol gets the single byte
    // itself.
    char text[3];
    std::snprintf(text, sizeof text, "%02X", speed);
    Send("highspeed select", text, 2);
  } else {
    Send("highspeed select", &speed, 1);
  }
}

void CSerialTools::UpdateOptions() {
  const ConnectionState& state = m_connection.State();
  // With a reader open the check marks stay as the user left them, and only the availability of
  // Broadcast follows the protocol.
  if (state.readerOpen) {
    SetBroadcastEnabled(!state.asciiProtocol);
    return;
  }
  SetDebugOutput(false);
  SetLogTiming(false);
  SetBroadcast(false);
  SetBroadcastEnabled(false);
}

void CSerialTools::EnableSupportedCommands(const std::function<bool(const char* command)>& supported) {
  // The Stop button is not in this table, so it keeps its state whatever the reader supports and
  // also after DisableCommands. Reset is asked about under the name "reset", although its click
  // runs the callback rather than a command.
  const CommandButton managedButtons[] = {
      {m_ui->antennaOnButton, "antenna on"},
      {m_ui->antennaOffButton, "antenna off"},
      {m_ui->continuousReadButton, "continuous read"},
      {m_ui->highspeedSelectButton, "highspeed select"},
      {m_ui->resetButton, "reset"},
      {m_ui->selectButton, "select"},
  };
  for (const CommandButton& entry : managedButtons) entry.button->setEnabled(supported(entry.command));
}

void CSerialTools::DisableCommands() {
  EnableSupportedCommands([](const char*) { return false; });
}

bool CSerialTools::DebugOutput() const { return m_ui->debugOutput->isChecked(); }
bool CSerialTools::LogTiming() const { return m_ui->logTiming->isChecked(); }
bool CSerialTools::Broadcast() const { return m_ui->broadcast->isChecked(); }
void CSerialTools::SetDebugOutput(bool on) { m_ui->debugOutput->setChecked(on); }
void CSerialTools::SetLogTiming(bool on) { m_ui->logTiming->setChecked(on); }
void CSerialTools::SetBroadcast(bool on) { m_ui->broadcast->setChecked(on); }
void CSerialTools::SetBroadcastEnabled(bool enabled) { m_ui->broadcast->setEnabled(enabled); }

const std::array<QRadioButton*, 4> CSerialTools::SpeedButtons() const {
  return {m_ui->speed106, m_ui->speed212, m_ui->speed424, m_ui->speed848};
}

CSerialTools::Speed CSerialTools::HighspeedSpeed() const {
  const auto buttons = SpeedButtons();
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i]->isChecked()) return static_cast<Speed>(i);
  }
  // Reached when no radio button is checked; the slowest rate then applies.
  return Speed::k106;
}

void CSerialTools::SetHighspeedSpeed(Speed speed) { SpeedButtons()[static_cast<size_t>(speed)]->setChecked(true); }
