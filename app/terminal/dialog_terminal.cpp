#include "terminal/dialog_terminal.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "connection/connection_manager.h"
#include "connection/serial_tools.h"
#include "core/settings/settings_text.h"
#include "core/settings/settings_writer.h"
#include "shell/message_boxes.h"
#include "terminal/log_view_file.h"
#include "terminal/macro_definitions.h"
#include "ui_dialog_terminal.h"

namespace {

constexpr char kNoAnswer[] = "No answer received within timeout. Increase timeout.";
const QString kSendText = QStringLiteral("Send Data");
const QString kStopText = QStringLiteral("Stop");

// Texts of the program are single-byte texts of the system code page.
std::string ToLatin1(const QString& text) { return text.toLatin1().toStdString(); }
QString FromLatin1(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

bool IsSystemCommand(const std::string& line) { return line.starts_with("::"); }

QPlainTextEdit& BuildForm(Ui::CDialogTerminal& ui, QWidget* window) {
  ui.setupUi(window);
  return *ui.logPane;
}

// The settings file numbers the highspeed-select rates like the radio
// buttons (0 = 106 ... 3 = 848 kBaud); any other number means 106.
CSerialTools::Speed SpeedOfSetting(int value) {
  return value >= 1 && value <= 3 ? static_cast<CSerialTools::Speed>(value) : CSerialTools::Speed::k106;
}

}  // namespace

CDialogTerminal::CDialogTerminal(const CConnectionManager& connection, const std::string& macroFilePath,
                                 QWidget* parent)
    : QWidget(parent, Qt::Tool),
      m_ui(std::make_unique<Ui::CDialogTerminal>()),
      m_connection(connection),
      m_log(BuildForm(*m_ui, this)),
      m_macroFilePath(macroFilePath) {
  m_ui->sendButton->setToolTip(QStringLiteral("Send the command with data to the reader."));
  m_ui->clearViewButton->setToolTip(QStringLiteral("Empties view."));
  m_ui->led->setToolTip(QStringLiteral("The LED indicates incoming data."));
  m_ui->clearHistoryButton->setToolTip(QStringLiteral("Clears the sent history."));
  m_ui->loop->setToolTip(QStringLiteral("Sends the command and data as long as the loop sending is stopped."));
  m_ui->automaticSend->setToolTip(
      QStringLiteral("Sends the command and data immediately after selecting from history."));
  m_ui->hideRemarks->setToolTip(QStringLiteral("Hides the remarks in the view area."));
  m_ui->macroButton->setToolTip(QStringLiteral("Define macros."));
  m_ui->led->setPixmap(LedPixmap(LedState::Off));
  // The command field sends what was typed: no completion, and Enter does
  // not swap the text for a list entry that differs in letter case.
  m_ui->commandCombo->setCompleter(nullptr);
  m_ui->commandCombo->setDuplicatesEnabled(true);
  // The down-arrow key opens the command list.
  m_ui->commandCombo->installEventFilter(this);
  m_pollTimer.setSingleShot(true);
  m_pollTimer.setInterval(kPollPeriodMs);
  ConnectControls();
  UpdateLengthLabel();
  LoadMacros();
}

CDialogTerminal::~CDialogTerminal() { TerminalStopPolling(); }

void CDialogTerminal::ConnectControls() {
  connect(m_ui->sendButton, &QPushButton::clicked, this, &CDialogTerminal::SendLine);
  connect(m_ui->commandCombo, &QComboBox::activated, this,
          [this] { QMetaObject::invokeMethod(this, &CDialogTerminal::PickCommand, Qt::QueuedConnection); });
  connect(m_ui->commandCombo, &QComboBox::editTextChanged, this, &CDialogTerminal::UpdateLengthLabel);
  connect(m_ui->historyCombo, &QComboBox::activated, this, &CDialogTerminal::PickHistoryEntry);
  connect(m_ui->clearHistoryButton, &QPushButton::clicked, m_ui->historyCombo, &QComboBox::clear);
  connect(m_ui->loop, &QCheckBox::clicked, this, &CDialogTerminal::LoopClicked);
  connect(m_ui->clearViewButton, &QPushButton::clicked, this, &CDialogTerminal::ClearView);
  connect(m_ui->macroButton, &QPushButton::clicked, this, &CDialogTerminal::EditMacros);
  connect(&m_pollTimer, &QTimer::timeout, this, &CDialogTerminal::PollTick);
}

void CDialogTerminal::LoadMacros() {
  auto table = macros::ReadMacroFile(m_macroFilePath);
  if (table.ok()) {
    m_macros = std::move(table).value();
  } else {
    TerminalPrint(table.error().c_str(), kColourRed);
  }
}

void CDialogTerminal::EditMacros() {
  CMacroDefinitions dialog(m_macros, this);
  if (dialog.exec() == QDialog::Accepted) TakeOverMacros(dialog.Macros());
}

// The table is replaced even when the file cannot be written; the log then
// says why the file kept its old macros.
void CDialogTerminal::TakeOverMacros(macros::MacroTable table) {
  // A running macro refers to its lines in the old table.
  StopRunning();
  m_macros = std::move(table);
  if (const fileio::Status written = macros::WriteMacroFile(m_macroFilePath, m_macros); !written) {
    TerminalPrint(("The macro file " + m_macroFilePath + " was not saved. " + written.error()).c_str(), kColourRed);
  }
  TerminalRefreshCommands();
}

// --- Log -------------------------------------------------------------------

uint8_t CDialogTerminal::DisplayedStatusByte() const {
  const ConnectionState& state = m_connection.State();
  return state.SerialReaderOpen() && ReaderGetFrameKind(state.reader) == 2 ? m_lastStatusByte : kNoStatusByte;
}

void CDialogTerminal::TerminalPrint(const void* text, int length, bool asBytes, uint8_t colour) {
  m_log.Print(static_cast<const uint8_t*>(text), length, asBytes, colour, asBytes ? DisplayedStatusByte() : 0);
}

void CDialogTerminal::TerminalPrint(const char* text, uint8_t colour) { TerminalPrint(text, 0, false, colour); }

void CDialogTerminal::TerminalPrintReply(const uint8_t* reply, int length, uint8_t colour) {
  TerminalPrint(reply, length, !m_connection.State().asciiProtocol, colour);
}

void CDialogTerminal::ClearView() { m_log.Clear(); }

void CDialogTerminal::ScrollToEnd() { m_ui->logPane->ensureCursorVisible(); }

// --- Exchanges -------------------------------------------------------------

void CDialogTerminal::TakeStatusByte() {
  CReaderClass* reader = m_connection.State().reader;
  m_lastStatusByte = ReaderGetStatusByte(reader);
  // A missing status byte (255) counts as an error reply here.
  const bool error = ReaderGetFrameKind(reader) > 1 && (m_lastStatusByte & 0x01);
  ShowLed(error ? LedState::Red : LedState::Green);
}

void CDialogTerminal::PrintExchangeReply(int replyLength) {
  m_reply[std::min<size_t>(static_cast<size_t>(std::max(replyLength, 0)), m_reply.size() - 1)] = 0;
  TerminalPrintReply(m_reply.data(), replyLength, kColourBlack);
}

void CDialogTerminal::TerminalExecute(const char* command, const void* data, int length) {
  CReaderClass* reader = m_connection.State().reader;
  int32_t replyLength = 0;
  ReaderArmTiming(reader);
  ReaderExecute(reader, command, data, length, m_reply.data(), &replyLength);
  TakeStatusByte();
  PrintExchangeReply(replyLength);
  const float responseTime = ReaderResponseTime(reader);
  if (responseTime != 0) {
    char text[32];
    std::snprintf(text, sizeof text, "(%0.2f ms)", static_cast<double>(responseTime));
    TerminalPrint(text, kColourBlue);
  } else {
    TerminalPrint(kNoAnswer, kColourRed);
  }
}

// --- Sending a line --------------------------------------------------------

linesyntax::ParsedLine CDialogTerminal::ParseLine(const std::string& line) {
  const ConnectionState& state = m_connection.State();
  linesyntax::ParseOptions options;
  options.binaryProtocol = !state.asciiProtocol;
  options.hideRemarks = m_ui->hideRemarks->isChecked();
  options.supportsCommand = [reader = state.reader](std::string_view name) {
    return ReaderSupportsCommand(reader, std::string(name).c_str());
  };
  linesyntax::ParsedLine parsed = linesyntax::ParseCommandLine(line, options);
  if (parsed.remark) m_log.SetPendingRemark(*parsed.remark);
  return parsed;
}

bool CDialogTerminal::Runs() const {
  return (m_ui->loop->isChecked() || m_macroIndex != -1) && !(m_runningCommand.empty() && m_runningData.empty());
}

void CDialogTerminal::StopRunning() {
  m_runningCommand.clear();
  m_runningData.clear();
  m_currentMacro = nullptr;
  m_macroIndex = -1;
  m_ui->sendButton->setText(kSendText);
}

void CDialogTerminal::AddToHistory(const QString& text) {
  QComboBox* history = m_ui->historyCombo;
  for (int i = history->count() - 1; i >= 0; --i) {
    if (history->itemText(i).compare(text, Qt::CaseInsensitive) == 0) history->removeItem(i);
  }
  history->insertItem(0, text);
  history->setCurrentIndex(0);
}

void CDialogTerminal::SendLine() {
  if (!m_connection.State().readerOpen) return;
  if (Runs()) {
    StopRunning();
    return;
  }
  const QString fieldText = m_ui->commandCombo->currentText();
  if (fieldText.isEmpty()) return;
  const std::string text = ToLatin1(fieldText);
  if (IsSystemCommand(text)) {
    RunSystemCommand(text);
    return;
  }
  AddToHistory(fieldText);

  std::string line = text;
  if (linesyntax::ClassifyLine(text) == linesyntax::LineKind::kMacroName) {
    const auto macro = m_macros.find(linesyntax::MacroKeyOf(text));
    if (macro == m_macros.end() || !macro->second || macro->second->empty()) return;
    m_currentMacro = &*macro->second;
    m_macroIndex = 0;
    line = m_currentMacro->front();
  } else {
    m_currentMacro = nullptr;
    m_macroIndex = -1;
  }
  // A macro whose first line is a system command runs that line as it is.
  const linesyntax::ParsedLine parsed =
      IsSystemCommand(line) ? linesyntax::ParsedLine{line, {}, std::nullopt} : ParseLine(line);
  ReaderSetBroadcast(m_connection.State().reader, m_serialTools && m_serialTools->Broadcast() ? 1 : 0);
  if (linesyntax::RequestsReopen(parsed)) {
    if (m_reopen) m_reopen();
    return;
  }
  StartOrSend(parsed.command, parsed.data, m_macroIndex != -1);
}

void CDialogTerminal::StartOrSend(const std::string& command, const std::string& data, bool startsRun) {
  if (m_ui->loop->isChecked() || startsRun) {
    m_runningCommand = command;
    m_runningData = data;
    m_ui->sendButton->setText(kStopText);
    return;
  }
  const int length = static_cast<int>(data.size());
  if (m_serialTools && m_serialTools->LogTiming()) {
    TerminalExecute(command.c_str(), data.c_str(), length);
  } else {
    ReaderSendCommand(m_connection.State().reader, command.c_str(), data.c_str(), length);
  }
}

void CDialogTerminal::PickHistoryEntry(int index) {
  m_ui->commandCombo->setEditText(m_ui->historyCombo->itemText(index));
  if (m_ui->automaticSend->isChecked() && m_connection.State().readerOpen) SendLine();
  UpdateLengthLabel();
}

void CDialogTerminal::PickCommand() {
  QLineEdit* field = m_ui->commandCombo->lineEdit();
  field->setText(FromLatin1(linesyntax::PickedCommandText(ToLatin1(field->text()))));
  field->setCursorPosition(static_cast<int>(field->text().size()));
}

void CDialogTerminal::UpdateLengthLabel() {
  const bool pcsc = m_connection.State().pcscMode;
  m_ui->lengthLabel->setText(
      FromLatin1(linesyntax::TerminalLengthLabel(ToLatin1(m_ui->commandCombo->currentText()), pcsc)));
}

void CDialogTerminal::LoopClicked(bool checked) {
  if (!checked) StopRunning();
}

bool CDialogTerminal::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_ui->commandCombo && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && !m_ui->commandCombo->view()->isVisible()) {
    m_ui->commandCombo->showPopup();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void CDialogTerminal::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    SendLine();
    return;
  }
  QWidget::keyPressEvent(event);
}

// --- System commands -------------------------------------------------------

void CDialogTerminal::RunSystemCommand(const std::string& line) {
  const linesyntax::SystemCommand command = linesyntax::ParseSystemCommand(line);
  switch (command.kind) {
    case linesyntax::SystemCommandKind::kClearView:
      ClearView();
      break;
    case linesyntax::SystemCommandKind::kSleep:
      // The window does not respond while it waits, as a macro expects; the
      // thread sleeps instead of spinning.
      std::this_thread::sleep_for(std::chrono::milliseconds(command.sleepMs));
      break;
    case linesyntax::SystemCommandKind::kMessage:
      Boxes().Message(QStringLiteral("Macro generated Message"), FromLatin1(command.text));
      break;
    case linesyntax::SystemCommandKind::kLogView:
      if (!AppendLogView(command.text, m_log.PlainText(), QDateTime::currentDateTime())) {
        TerminalPrint(("Can not write the log file " + command.text + "!").c_str(), kColourRed);
      }
      break;
    case linesyntax::SystemCommandKind::kUnknown:
      TerminalPrint("Unknown system command!", kColourRed);
      break;
  }
}

// --- Command list ----------------------------------------------------------

void CDialogTerminal::TerminalRefreshCommands() {
  const QString remembered = m_ui->commandCombo->currentText();
  QStringList entries;
  for (const auto& [key, lines] : m_macros) entries << QLatin1Char('"') + FromLatin1(key) + QLatin1Char('"');
  StopRunning();

  const ConnectionState& state = m_connection.State();
  const auto supported = [reader = state.reader](const char* name) { return ReaderSupportsCommand(reader, name); };
  if (state.readerOpen) {
    for (std::string_view name : linesyntax::kTerminalCommandNames) {
      const std::string command(name);
      if (supported(command.c_str())) entries << FromLatin1(command);
    }
  }
  if (m_serialTools) {
    if (state.readerOpen) {
      m_serialTools->EnableSupportedCommands(supported);
    } else {
      m_serialTools->DisableCommands();
    }
    m_serialTools->UpdateOptions();
  }
  m_ui->sendButton->setEnabled(state.readerOpen);
  m_ui->loop->setEnabled(state.readerOpen);

  // The list sorts its entries; macro names begin with a double quote and
  // so come first.
  std::sort(entries.begin(), entries.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  m_ui->commandCombo->clear();
  m_ui->commandCombo->addItems(entries);
  m_ui->commandCombo->setEditText(remembered);
  UpdateLengthLabel();
}

// --- Poll ------------------------------------------------------------------

void CDialogTerminal::TerminalStartPolling() { m_pollTimer.start(); }

void CDialogTerminal::TerminalStopPolling() { m_pollTimer.stop(); }

void CDialogTerminal::PollTick() {
  // A modal box of "::msg" runs a nested event loop; a tick that arrives
  // meanwhile must not run the macro a second time.
  if (m_inTick) return;
  m_inTick = true;
  if (m_connection.State().SerialReaderOpen()) SerialTick();
  AdvanceLedHold();
  m_inTick = false;
  m_pollTimer.start();
}

void CDialogTerminal::SerialTick() {
  if (!Runs()) {
    TakeUnsolicitedReply();
    PrintTrace();
  } else if (IsSystemCommand(m_runningCommand)) {
    RunSystemCommand(m_runningCommand);
  } else {
    ExecuteRunning();
    PrintTrace();
  }
  StepMacro();
}

void CDialogTerminal::TakeUnsolicitedReply() {
  CReaderClass* reader = m_connection.State().reader;
  int32_t replyLength = 0;
  ReaderReadResponse(reader, m_reply.data(), &replyLength);
  if (replyLength <= 0) return;
  m_lastStatusByte = ReaderGetStatusByte(reader);
  const bool error = ReaderGetFrameKind(reader) > 1 && (m_lastStatusByte & 0x01) && m_lastStatusByte != kNoStatusByte;
  ShowLed(error ? LedState::Red : LedState::Green);
  m_ledHold = 0;
  PrintExchangeReply(replyLength);
}

void CDialogTerminal::ExecuteRunning() {
  const int length = static_cast<int>(m_runningData.size());
  if (m_serialTools && m_serialTools->LogTiming()) {
    TerminalExecute(m_runningCommand.c_str(), m_runningData.c_str(), length);
  } else {
    int32_t replyLength = 0;
    ReaderExecute(m_connection.State().reader, m_runningCommand.c_str(), m_runningData.c_str(), length, m_reply.data(),
                  &replyLength);
    if (replyLength == 0) TerminalPrint(kNoAnswer, kColourRed);
    TakeStatusByte();
    PrintExchangeReply(replyLength);
  }
  m_ledHold = 0;
}

void CDialogTerminal::PrintTrace() {
  if (!m_serialTools || !m_serialTools->DebugOutput()) return;
  std::array<char, kReaderTraceSize> trace{};
  ReaderGetTrace(m_connection.State().reader, trace.data());
  if (trace[0] != '\0') TerminalPrint(trace.data(), kColourGrey);
}

void CDialogTerminal::StepMacro() {
  if (m_macroIndex == -1 || !m_currentMacro) return;
  const std::vector<std::string>& lines = *m_currentMacro;
  // A looping macro made only of "x" and "reset" lines would reopen the
  // reader forever within one tick; one pass over its lines ends it.
  size_t reopens = 0;
  for (;;) {
    if (++m_macroIndex >= static_cast<int>(lines.size())) {
      if (!m_ui->loop->isChecked()) {
        StopRunning();
        return;
      }
      m_macroIndex = 0;
    }
    const std::string& line = lines[static_cast<size_t>(m_macroIndex)];
    if (IsSystemCommand(line)) {
      m_runningCommand = line;
      m_runningData.clear();
      return;
    }
    const linesyntax::ParsedLine parsed = ParseLine(line);
    m_runningCommand = parsed.command;
    m_runningData = parsed.data;
    if (!linesyntax::RequestsReopen(parsed)) return;
    if (++reopens > lines.size()) {
      StopRunning();
      return;
    }
    // Reopening rebuilds the command list, which stops every run; the
    // macro carries on with its next line.
    const auto macro = m_currentMacro;
    const int index = m_macroIndex;
    if (m_reopen) m_reopen();
    m_currentMacro = macro;
    m_macroIndex = index;
    m_ui->sendButton->setText(kStopText);
  }
}

void CDialogTerminal::ShowLed(LedState state) {
  if (state == m_led) return;
  m_led = state;
  m_ui->led->setPixmap(LedPixmap(state));
  emit ledChanged(state);
}

void CDialogTerminal::AdvanceLedHold() {
  if (m_ledHold < kLedHoldLimit) {
    ++m_ledHold;
    return;
  }
  ShowLed(LedState::Off);
  m_ledHold = 0;
}

// --- Settings section and window events -----------------------------------

void CDialogTerminal::WriteSettings(settings::SettingsWriter& writer) const {
  writer.Heading("Terminal");
  writer.Number("LogTiming", m_serialTools && m_serialTools->LogTiming());
  writer.Number("DebugOutput", m_serialTools && m_serialTools->DebugOutput());
  writer.Number("Broadcast", m_serialTools && m_serialTools->Broadcast());
  writer.Number("Loop", m_ui->loop->isChecked());
  writer.Number("HideRemarks", m_ui->hideRemarks->isChecked());
  writer.Number("AutomaticSend", m_ui->automaticSend->isChecked());
  writer.Number("HighSpeedSelect", m_serialTools ? static_cast<int>(m_serialTools->HighspeedSpeed()) : 0);
  writer.EmptyLine();
}

void CDialogTerminal::LoadSettings(const settings::SettingsSection& section) {
  const auto load = [&section](std::string_view key, const std::function<void(int)>& apply) {
    if (const auto value = section.Number(key)) apply(*value);
  };
  if (m_serialTools) {
    load("LogTiming", [this](int v) { m_serialTools->SetLogTiming(v != 0); });
    load("DebugOutput", [this](int v) { m_serialTools->SetDebugOutput(v != 0); });
    load("Broadcast", [this](int v) { m_serialTools->SetBroadcast(v != 0); });
    load("HighSpeedSelect", [this](int v) { m_serialTools->SetHighspeedSpeed(SpeedOfSetting(v)); });
  }
  load("Loop", [this](int v) { m_ui->loop->setChecked(v != 0); });
  load("HideRemarks", [this](int v) { m_ui->hideRemarks->setChecked(v != 0); });
  load("AutomaticSend", [this](int v) { m_ui->automaticSend->setChecked(v != 0); });
}

void CDialogTerminal::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  emit visibilityChanged(true);
}

void CDialogTerminal::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  emit visibilityChanged(false);
}
