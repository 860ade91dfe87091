/*
 * Drives the terminal window. A line from the command field passes through SendLine to m_engine,
 * which calls back into the host overrides here to show exchanges, remarks and messages. A timer
 * runs PollTick, which steps the engine, takes replies that arrive unasked while nothing runs,
 * reacts to a lost device and lets the LED go dark. Replies and errors end in m_log, and the
 * status byte of a serial reply is stored before the reply is printed. TerminalRefreshCommands
 * must follow an open or close, because it selects the transmitter and the commands on offer.
 */
#include "terminal/dialog_terminal.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QHelpEvent>
#include <QSettings>
#include <QToolTip>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "connection/connection_manager.h"
#include "connection/serial_tools.h"
#include "controls/latin1_text.h"
#include "core/pcsc/pcsc_channel.h"
#include "core/pcsc/pcsc_transmitter.h"
#include "core/settings/settings_text.h"
#include "core/settings/settings_writer.h"
#include "core/terminal/reply_letters.h"
#include "core/terminal/response_time.h"
#include "settings/user_settings.h"
#include "shell/message_boxes.h"
#include "terminal/log_view_file.h"
#include "terminal/macro_definitions.h"
#include "ui_dialog_terminal.h"

namespace {

constexpr char kNoAnswer[] = "No answer received within timeout. Increase timeout.";
const QString kSendText = QStringLiteral("Send Data");
const QString kStopText = QStringLiteral("Stop");

// Called from the initializer of m_log, which needs the log pane before the constructor body
// starts. This works because m_ui is declared ahead of m_log in the class, so the form object
// already exists; swapping those two members would break it.
QPlainTextEdit& BuildForm(Ui::CDialogTerminal& ui, QWidget* window) {
  ui.setupUi(window);
  return *ui.logPane;
}

// The settings file numbers the highspeed-select rates like the radio
// buttons (0 = 106 ... 3 = 848 kBaud); any other number means 106.
CSerialTools::Speed SpeedOfSetting(int value) {
  // The range check comes before the cast, so a number such as 7 or -1 from an edited settings
  // file becomes k106 and not an enumerator that does not exist.
  return value >= 1 && value <= 3 ? static_cast<CSerialTools::Speed>(value) : CSerialTools::Speed::k106;
}

}  // namespace

CDialogTerminal::CDialogTerminal(const ConnectionManager& connection, const std::string& macroFilePath,
                                 QWidget* parent)
    : QWidget(parent, Qt::Tool),
      m_ui(std::make_unique<Ui::CDialogTerminal>()),
      m_connection(connection),
      m_log(BuildForm(*m_ui, this)),
      m_macroFilePath(macroFilePath),
      m_transmitter(connection.Session()),
      m_engine(*this, m_transmitter, m_macros) {
  m_ui->sendButton->setToolTip(QStringLiteral("Send the command with data to the reader."));
  m_ui->clearViewButton->setToolTip(QStringLiteral("Empties view."));
  m_ui->led->setToolTip(QStringLiteral("The LED indicates incoming data."));
  m_ui->clearHistoryButton->setToolTip(QStringLiteral("Clears the sent history."));
  m_ui->loop->setToolTip(QStringLiteral("Sends the command and data as long as the loop sending is stopped."));
  m_ui->automaticSend->setToolTip(
      QStringLiteral("Sends the command and data immediately after selecting from history."));
  m_ui->hideRemarks->setToolTip(QStringLiteral("Hides the remarks in the view area."));
  m_ui->macroButton->setToolTip(QStringLiteral("Define macros."));
  m_ui->showSentLines->setToolTip(QStringLiteral("Shows each line sent to the reader before its reply."));
  m_ui->timeStamps->setToolTip(QStringLiteral("Begins every line of the view with the time of day."));
  // The reader's one-letter answers explain themselves under the mouse.
  m_ui->logPane->viewport()->installEventFilter(this);
  m_ui->led->setPixmap(LedPixmap(LedState::Off));
  // The command field sends what was typed: no completion, and Enter does
  // not swap the text for a list entry that differs in letter case.
  m_ui->commandCombo->setCompleter(nullptr);
  m_ui->commandCombo->setDuplicatesEnabled(true);
  // The down-arrow key opens the command list.
  m_ui->commandCombo->installEventFilter(this);
  // Single shot, so ticks cannot pile up behind a slow exchange: PollTick starts the timer again
  // when its work is done and chooses the delay itself.
  m_pollTimer.setSingleShot(true);
  m_pollTimer.setInterval(kPollPeriodMs);
  ConnectControls();
  UpdateLengthLabel();
  // Comes last because a failed read prints into the log, which needs the finished form.
  LoadMacros();
}

CDialogTerminal::~CDialogTerminal() { TerminalStopPolling(); }

void CDialogTerminal::SetPcscChannel(pcsc::PcscChannel& channel) {
  // Creating the transmitter does not yet put it to use. The engine is switched over in
  // TerminalRefreshCommands, and there only while the connection is in PC/SC mode.
  m_pcscTransmitter = std::make_unique<pcsc::PcscTransmitter>(channel);
}

void CDialogTerminal::ConnectControls() {
  connect(m_ui->sendButton, &QPushButton::clicked, this, &CDialogTerminal::SendLine);
  // Queued, so PickCommand rewrites the field from the event loop, after the combo box has
  // finished handling the selection that triggered it.
  connect(m_ui->commandCombo, &QComboBox::activated, this,
          [this] { QMetaObject::invokeMethod(this, &CDialogTerminal::PickCommand, Qt::QueuedConnection); });
  connect(m_ui->commandCombo, &QComboBox::editTextChanged, this, &CDialogTerminal::UpdateLengthLabel);
  connect(m_ui->historyCombo, &QComboBox::activated, this, &CDialogTerminal::PickHistoryEntry);
  connect(m_ui->clearHistoryButton, &QPushButton::clicked, m_ui->historyCombo, &QComboBox::clear);
  // Uses clicked, not toggled: the setChecked call in LoadSettings must not count as the user
  // ending a loop.
  connect(m_ui->loop, &QCheckBox::clicked, this, &CDialogTerminal::LoopClicked);
  connect(m_ui->clearViewButton, &QPushButton::clicked, this, &CDialogTerminal::ClearView);
  connect(m_ui->macroButton, &QPushButton::clicked, this, &CDialogTerminal::EditMacros);
  // Uses toggled, so the log also follows when LoadSettings or RestoreOptions changes the box from
  // code.
  connect(m_ui->timeStamps, &QCheckBox::toggled, this, [this](bool on) { m_log.SetTimeStamps(on); });
  connect(&m_pollTimer, &QTimer::timeout, this, &CDialogTerminal::PollTick);
}

void CDialogTerminal::LoadMacros() {
  auto table = macros::ReadMacroFile(m_macroFilePath);
  if (table.ok()) {
    // Replaced only on success; after a failed read the table stays empty, the window works
    // without macros and the log shows the reason.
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
  // The command list shows the macro names, so it is rebuilt from the new table.
  TerminalRefreshCommands();
}

// --- Log -------------------------------------------------------------------

uint8_t CDialogTerminal::DisplayedStatusByte() const {
  const ConnectionState& state = m_connection.State();
  // A status byte is shown only for an open serial reader of frame kind 2. In other cases the
  // stored byte may stem from an earlier reader and is masked with kNoStatusByte.
  return state.SerialReaderOpen() && ReaderGetFrameKind(state.reader) == 2 ? m_lastStatusByte : kNoStatusByte;
}

void CDialogTerminal::TerminalPrint(const void* text, int length, bool asBytes, uint8_t colour,
                                    const QString& toolTip) {
  // The status byte belongs to the byte display, so plain text passes 0. For text the length is
  // not needed either, and the callers here pass 0 for it, because the text ends at its zero byte.
  m_log.Print(static_cast<const uint8_t*>(text), length, asBytes, colour, asBytes ? DisplayedStatusByte() : 0,
              toolTip);
}

void CDialogTerminal::TerminalPrint(const char* text, uint8_t colour) { TerminalPrint(text, 0, false, colour); }

// A reply is its first `length` bytes in both protocols: the pages hand over
// exactly the reply's bytes, with no zero after an ASCII reply's text.
void CDialogTerminal::TerminalPrintReply(const uint8_t* reply, int length, uint8_t colour) {
  const char* const chars = reinterpret_cast<const char*>(reply);
  // A null reply or a negative length counts as empty, which keeps the conversion to size_t from
  // turning -1 into a huge size.
  const size_t size = reply != nullptr ? static_cast<size_t>(std::max(length, 0)) : 0;
  if (!m_connection.State().asciiProtocol) {
    const std::string_view meaning = terminaltext::ReplyLetterMeaning(std::string_view(chars, size));
    TerminalPrint(reply, length, true, colour, FromLatin1(meaning));
    return;
  }
  // The search for a zero is bounded by the size because none is guaranteed. Five bytes 'A', 'B',
  // 0, 'C', 'D' print as "AB"; without a zero, the whole reply is printed.
  const std::string text(chars, strnlen(chars, size));
  TerminalPrint(text.c_str(), 0, false, colour, FromLatin1(terminaltext::ReplyLetterMeaning(text)));
}

void CDialogTerminal::LineSent(const run::TerminalLine& line) {
  if (!m_ui->showSentLines->isChecked()) return;
  const std::string text = "> " + run::SentLineText(line, m_connection.State().asciiProtocol);
  TerminalPrint(text.c_str(), kColourSent);
}

void CDialogTerminal::ClearView() { m_log.Clear(); }

void CDialogTerminal::ScrollToEnd() { m_ui->logPane->ensureCursorVisible(); }

// --- Exchanges -------------------------------------------------------------

void CDialogTerminal::TakeStatusByte(const run::Exchange& exchange) {
  m_lastStatusByte = exchange.statusByte;
  // Sets the colour but does not restart the hold time. Callers that want the full time set
  // m_ledHold to 0 themselves.
  ShowLed(exchange.statusError ? LedState::Red : LedState::Green);
}

void CDialogTerminal::PrintExchangeReply(const std::string& reply) {
  TerminalPrintReply(reinterpret_cast<const uint8_t*>(reply.c_str()), static_cast<int>(reply.size()), kColourBlack);
}

void CDialogTerminal::TerminalExecute(const char* command, const void* data, int length) {
  // With null data the length is ignored and the command goes out alone. Otherwise the length must
  // be the exact byte count and not negative, since it is cast to size_t; zero bytes within the
  // data are kept.
  const std::string bytes = data != nullptr ? std::string(static_cast<const char*>(data), static_cast<size_t>(length))
                                            : std::string();
  m_engine.ExchangeLine(run::ReaderCommandLine(command, bytes), true, false);
}

// A timed exchange shows its response time after the reply; an untimed one
// warns before it when nothing came.
run::Outcome CDialogTerminal::ShowExchange(const run::TerminalLine& line, const run::Exchange& exchange, bool timed,
                                           bool inRun) {
  // APDU lines branch off first: they carry a transmit result instead of a status byte, and their
  // replies are shown as bytes whatever the protocol setting.
  if (line.kind == run::LineKind::kApdu) return ShowApduExchange(exchange, timed);
  if (!timed && !exchange.Answered()) TerminalPrint(kNoAnswer, kColourRed);
  // Must precede the printing of the reply, because the byte display reads m_lastStatusByte
  // through DisplayedStatusByte. In the other order a reply would appear with the status of the
  // one before.
  TakeStatusByte(exchange);
  PrintExchangeReply(exchange.reply);
  if (timed) {
    // A response time of 0 stands for no answer, so a timed exchange prints either its time or the
    // warning, not both. The untimed case has already given its warning above, ahead of the reply.
    if (exchange.responseMs != 0) {
      TerminalPrint(terminaltext::FormatResponseTime(exchange.responseMs).c_str(), kColourBlue);
    } else {
      TerminalPrint(kNoAnswer, kColourRed);
    }
  }
  // Within a run the idle branch of SerialTick is skipped, so the trace has to be printed here.
  // After a single exchange it is left to the next idle serial tick, where TakeUnsolicitedReplies
  // calls PrintTrace even if no reply came.
  if (inRun) {
    m_ledHold = 0;
    PrintTrace();
  }
  return exchange.Answered() ? run::Outcome::kDone : run::Outcome::kNoReply;
}

// --- Sending a line --------------------------------------------------------

bool CDialogTerminal::Loop() const { return m_ui->loop->isChecked(); }

bool CDialogTerminal::HideRemarks() const { return m_ui->hideRemarks->isChecked(); }

// Without serial tools there is no timing option to ask, and the answer is false. TimesExchanges
// follows the same option, so waiting for single lines and timing them are switched together.
bool CDialogTerminal::WaitsForSingleLines() const { return m_serialTools && m_serialTools->LogTiming(); }

bool CDialogTerminal::TimesExchanges() const { return WaitsForSingleLines(); }

void CDialogTerminal::Remark(const std::string& remark) { m_log.SetPendingRemark(remark); }

// Read afresh for each call, so a change of the option in the serial tools counts from the next
// preparation on. The setting goes to the serial transmitter even while the engine uses the PC/SC
// one.
void CDialogTerminal::PrepareSend() { m_transmitter.SetBroadcast(m_serialTools && m_serialTools->Broadcast()); }

run::Outcome CDialogTerminal::Reopen() {
  // Without a callback nothing is reopened, yet the line still counts as done.
  if (m_reopen) m_reopen();
  return run::Outcome::kDone;
}

// A quoted name of no macro with lines ends the send without a word.
run::Outcome CDialogTerminal::MacroMissing(const std::string&) { return run::Outcome::kInputError; }

void CDialogTerminal::RunChanged(bool runs) { m_ui->sendButton->setText(runs ? kStopText : kSendText); }

void CDialogTerminal::StopRunning() { m_engine.Stop(); }

void CDialogTerminal::AddToHistory(const QString& text) {
  QComboBox* history = m_ui->historyCombo;
  // Runs from the end because removeItem moves the later entries down by one; counting upwards
  // would skip the entry after a removed one. Case is ignored, so sending "ABC" after "abc" leaves
  // one entry, "ABC", at the top.
  for (int i = history->count() - 1; i >= 0; --i) {
    if (history->itemText(i).compare(text, Qt::CaseInsensitive) == 0) history->removeItem(i);
  }
  history->insertItem(0, text);
  history->setCurrentIndex(0);
}

void CDialogTerminal::SendLine() {
  // Checked here although the button is disabled without a reader, since Enter and the history
  // reach this method without the button.
  if (!m_connection.State().readerOpen) return;
  // The button serves as Send and Stop: while a run is going, a second call ends it and sends
  // nothing, whatever the field holds.
  if (m_engine.Runs()) {
    StopRunning();
    return;
  }
  const QString fieldText = m_ui->commandCombo->currentText();
  if (fieldText.isEmpty()) return;
  const run::TerminalLine line = m_engine.Parse(Latin1(fieldText), run::LineSource::kTyped);
  // System commands run at once and stay out of the history.
  if (line.kind != run::LineKind::kSystemCommand) AddToHistory(fieldText);
  m_engine.Start(line);
}

void CDialogTerminal::PickHistoryEntry(int index) {
  // The field is filled first because SendLine reads its text from there, not from the history. If
  // a run is still going, an automatic send stops that run instead of sending the picked entry.
  m_ui->commandCombo->setEditText(m_ui->historyCombo->itemText(index));
  if (m_ui->automaticSend->isChecked() && m_connection.State().readerOpen) SendLine();
  UpdateLengthLabel();
}

void CDialogTerminal::PickCommand() {
  QLineEdit* field = m_ui->commandCombo->lineEdit();
  // The chosen list entry is turned into the text to be edited, and the cursor goes behind it so
  // that typing continues at the end.
  field->setText(FromLatin1(linesyntax::PickedCommandText(Latin1(field->text()))));
  field->setCursorPosition(static_cast<int>(field->text().size()));
}

void CDialogTerminal::UpdateLengthLabel() {
  // The label depends on the mode as well as on the text, which is why TerminalRefreshCommands
  // calls this even when the text stays the same.
  const bool pcsc = m_connection.State().pcscMode;
  m_ui->lengthLabel->setText(
      FromLatin1(linesyntax::TerminalLengthLabel(Latin1(m_ui->commandCombo->currentText()), pcsc)));
}

void CDialogTerminal::LoopClicked(bool checked) {
  // Unticking the box stops whatever the engine runs, a macro included. Ticking it starts nothing;
  // the engine learns of it through Loop().
  if (!checked) StopRunning();
}

bool CDialogTerminal::eventFilter(QObject* watched, QEvent* event) {
  // The viewport is watched, not the pane, because Qt delivers the tool tip event of a scroll area
  // to its viewport; the position is then in viewport coordinates, as passed on to ToolTipAt.
  if (watched == m_ui->logPane->viewport() && event->type() == QEvent::ToolTip) {
    ShowLogToolTip(*static_cast<QHelpEvent*>(event));
    return true;
  }
  // Taken over only while the list is closed, where the combo box would otherwise step to the next
  // entry and overwrite the typed text. With the list open, the key moves within it as usual.
  if (watched == m_ui->commandCombo && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && !m_ui->commandCombo->view()->isVisible()) {
    m_ui->commandCombo->showPopup();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void CDialogTerminal::ShowLogToolTip(const QHelpEvent& event) {
  const QString tip = m_log.ToolTipAt(event.pos());
  if (tip.isEmpty()) {
    // Clears a tip left from another line; otherwise it could stay up while the mouse rests on
    // text that has none.
    QToolTip::hideText();
  } else {
    QToolTip::showText(event.globalPos(), tip, m_ui->logPane->viewport());
  }
}

void CDialogTerminal::keyPressEvent(QKeyEvent* event) {
  // Covers both the main Enter key and the one on the keypad. Key events come here when the
  // focused child leaves them unhandled, so sending does not need the focus on the button.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    SendLine();
    return;
  }
  QWidget::keyPressEvent(event);
}

// --- System commands -------------------------------------------------------

void CDialogTerminal::ShowMessage(const std::string& text) {
  Boxes().Message(QStringLiteral("Macro generated Message"), FromLatin1(text));
}

run::Outcome CDialogTerminal::SaveLog(const std::string& path) {
  if (AppendLogView(path, m_log.PlainText(), QDateTime::currentDateTime())) return run::Outcome::kDone;
  // Printed after the failed attempt, so the run gets kInputError as its outcome and the user
  // finds the path in the log.
  TerminalPrint(("Can not write the log file " + path + "!").c_str(), kColourRed);
  return run::Outcome::kInputError;
}

// A string_view need not end in a zero byte, which the text form of TerminalPrint relies on, hence
// the copy.
void CDialogTerminal::PrintError(std::string_view text) { TerminalPrint(std::string(text).c_str(), kColourRed); }

// --- Command list ----------------------------------------------------------

void CDialogTerminal::TerminalRefreshCommands() {
  // Saved because clear() below also empties the edit field; a half-typed line must survive an
  // open or close.
  const QString remembered = m_ui->commandCombo->currentText();
  QStringList entries;
  for (const auto& [key, lines] : m_macros) entries << QLatin1Char('"') + FromLatin1(key) + QLatin1Char('"');
  // Ends the run before the transmitter is exchanged, so no loop or macro carries on with its
  // remaining lines on another reader.
  StopRunning();

  const ConnectionState& state = m_connection.State();
  // Lines go to the reader that is open now.
  if (state.pcscMode && m_pcscTransmitter) {
    m_engine.SetTransmitter(*m_pcscTransmitter);
  } else {
    m_engine.SetTransmitter(m_transmitter);
  }
  // One test serves both the command list and the buttons of the serial tools, so the two agree on
  // what the open reader supports. The reader handle is captured by value.
  const auto supported = [reader = state.reader](const char* name) { return ReaderSupportsCommand(reader, name); };
  // Macro names were added above without this condition and stay listed while the reader is
  // closed; reader commands appear only for an open reader that supports them.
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
  // Must come after addItems: filling an empty combo box selects its first entry and puts that
  // text into the field.
  m_ui->commandCombo->setEditText(remembered);
  UpdateLengthLabel();
}

// --- Poll ------------------------------------------------------------------

void CDialogTerminal::TerminalStartPolling() { m_pollTimer.start(kPollPeriodMs); }

void CDialogTerminal::TerminalStopPolling() { m_pollTimer.stop(); }

void CDialogTerminal::PollTick() {
  // A modal box of "::msg" runs a nested event loop; a tick that arrives
  // meanwhile must not run the macro a second time.
  if (m_inTick) return;
  m_inTick = true;
  // Reset before the work, so it tells about this tick alone; TakeUnsolicitedReplies sets it again
  // when a bound cut it short.
  m_repliesLeft = false;
  const ConnectionState& state = m_connection.State();
  if (state.SerialReaderOpen()) SerialTick();
  // A PC/SC reader sends nothing unasked: the tick only runs loops and
  // macros.
  if (state.readerOpen && state.pcscMode) m_engine.Step();
  // Placed after the serial and engine work, so a loss during this tick's exchange is handled at
  // once and not one tick later.
  CloseLostDevice();
  // Runs whether or not a reader is open, so the LED also goes dark after the reader has been
  // closed.
  AdvanceLedHold();
  m_inTick = false;
  // The next tick is timed from the end of this one. A delay of 0 lets the event loop handle
  // pending input first and then goes on with the remaining replies.
  m_pollTimer.start(m_repliesLeft ? 0 : kPollPeriodMs);
}

// A device that went away during the tick's exchange, or during any
// exchange since the last tick, makes every later exchange fail: the reader
// is closed at once instead of printing a time-out for each.
void CDialogTerminal::CloseLostDevice() {
  if (!m_connection.DeviceLost()) return;
  // The run ends before the callback closes the reader, so no further line is started against the
  // lost device.
  StopRunning();
  if (m_deviceLost) m_deviceLost();
}

void CDialogTerminal::SerialTick() {
  // Unasked replies are collected only between runs. During a run the incoming replies belong to
  // the engine's exchanges, and taking them here could rob a line of its answer.
  if (!m_engine.Runs()) TakeUnsolicitedReplies();
  m_engine.Step();
}

// Every reply that is waiting, each printed as it came with the trace of
// its bytes, up to the tick's bounds. The pane scrolls once for all of them.
void CDialogTerminal::TakeUnsolicitedReplies() {
  const TerminalLog::Batch batch(m_log);
  QElapsedTimer elapsed;
  elapsed.start();
  // Both bounds are tested before a reply is taken, so a reply already begun is finished even if
  // it overruns the 5 ms. With 1200 short replies waiting, at most 1000 are taken in this tick.
  for (int taken = 0; taken < kMaxRepliesPerTick && !elapsed.hasExpired(kReplyBudgetMs); ++taken) {
    const bool took = TakeUnsolicitedReply();
    // Comes before the check of the result, so a trace left by an earlier single exchange is
    // printed even when no reply is waiting.
    PrintTrace();
    if (!took) return;
  }
  // Reached only when a bound ended the loop; an empty queue returns above, and the next tick then
  // keeps its normal delay.
  m_repliesLeft = true;
}

// The response with SW1 SW2 as bytes, or the terminal's PC/SC message.
run::Outcome CDialogTerminal::ShowApduExchange(const run::Exchange& exchange, bool timed) {
  // A null text means the transmission worked. An error returns before the LED and the response
  // time, so neither suggests that something arrived.
  if (const char* error = pcsc::TransmitErrorText(static_cast<pcsc::Result>(exchange.transmitResult))) {
    TerminalPrint(error, kColourRed);
    return run::Outcome::kNoReply;
  }
  if (exchange.Answered()) {
    TerminalPrint(exchange.reply.data(), static_cast<int>(exchange.reply.size()), true, kColourGrey);
  } else {
    // Unlike a silent serial exchange, which yields kNoReply, a transmission without data warns
    // but still ends as kDone, with the time and the green LED.
    TerminalPrint(pcsc::kNoDataWarning, kColourRed);
  }
  if (timed) TerminalPrint(terminaltext::FormatResponseTime(exchange.responseMs).c_str(), kColourBlue);
  ShowLed(LedState::Green);
  m_ledHold = 0;
  return run::Outcome::kDone;
}

bool CDialogTerminal::TakeUnsolicitedReply() {
  const auto reply = m_transmitter.TakeUnsolicitedReply();
  if (!reply) return false;
  // Stored first, since printing the reply as bytes shows this status byte.
  TakeStatusByte(*reply);
  m_ledHold = 0;
  PrintExchangeReply(reply->reply);
  return true;
}

void CDialogTerminal::PrintTrace() {
  if (!m_serialTools || !m_serialTools->DebugOutput()) return;
  // TakeTrace is called only with the debug output switched on, and an empty trace adds no line to
  // the log.
  if (const std::string trace = m_transmitter.TakeTrace(); !trace.empty()) TerminalPrint(trace.c_str(), kColourGrey);
}

void CDialogTerminal::ShowLed(LedState state) {
  // Returning on an unchanged state keeps a stream of replies from setting the same pixmap and
  // emitting ledChanged each time.
  if (state == m_led) return;
  m_led = state;
  m_ui->led->setPixmap(LedPixmap(state));
  emit ledChanged(state);
}

void CDialogTerminal::AdvanceLedHold() {
  // Counts ticks since the last reset. A reply that sets the count to 0 within a tick sees it go
  // to 1 in that same tick, then to 2 and 3; the tick after that switches the LED off, about 30 ms
  // later at the normal period. The count keeps cycling while the LED is dark, where ShowLed does
  // nothing.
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
  // Without serial tools the three options here are written as 0, as is HighSpeedSelect below, so
  // the section has the same keys either way.
  writer.Number("LogTiming", m_serialTools && m_serialTools->LogTiming());
  writer.Number("DebugOutput", m_serialTools && m_serialTools->DebugOutput());
  writer.Number("Broadcast", m_serialTools && m_serialTools->Broadcast());
  writer.Number("Loop", m_ui->loop->isChecked());
  writer.Number("HideRemarks", m_ui->hideRemarks->isChecked());
  writer.Number("AutomaticSend", m_ui->automaticSend->isChecked());
  // Written as the enumerator's number, which SpeedOfSetting turns back when loading: 3 is read as
  // 3 again.
  writer.Number("HighSpeedSelect", m_serialTools ? static_cast<int>(m_serialTools->HighspeedSpeed()) : 0);
  // Newer keys; files written before them simply lack them.
  writer.Number("ShowSentLines", m_ui->showSentLines->isChecked());
  writer.Number("TimeStamps", m_ui->timeStamps->isChecked());
  writer.EmptyLine();
}

void CDialogTerminal::LoadSettings(const settings::SettingsSection& section) {
  const auto load = [&section](std::string_view key, const std::function<void(int)>& apply) {
    // A missing key leaves its control untouched, so an older file without "TimeStamps" does not
    // switch the time stamps off.
    if (const auto value = section.Number(key)) apply(*value);
  };
  // Serial options are skipped while no serial tools are set, so SetSerialTools has to come before
  // loading for them to take effect.
  if (m_serialTools) {
    load("LogTiming", [this](int v) { m_serialTools->SetLogTiming(v != 0); });
    load("DebugOutput", [this](int v) { m_serialTools->SetDebugOutput(v != 0); });
    load("Broadcast", [this](int v) { m_serialTools->SetBroadcast(v != 0); });
    load("HighSpeedSelect", [this](int v) { m_serialTools->SetHighspeedSpeed(SpeedOfSetting(v)); });
  }
  load("Loop", [this](int v) { m_ui->loop->setChecked(v != 0); });
  load("HideRemarks", [this](int v) { m_ui->hideRemarks->setChecked(v != 0); });
  load("AutomaticSend", [this](int v) { m_ui->automaticSend->setChecked(v != 0); });
  load("ShowSentLines", [this](int v) { m_ui->showSentLines->setChecked(v != 0); });
  load("TimeStamps", [this](int v) { m_ui->timeStamps->setChecked(v != 0); });
}

// The options a user sets once and keeps, remembered per user between runs.
void CDialogTerminal::SaveOptions() const {
  QSettings settings(usersettings::FilePath(), QSettings::IniFormat);
  settings.beginGroup(QStringLiteral("Terminal"));
  // The object names from the form serve as keys, so renaming one of these check boxes makes its
  // stored value unreachable.
  for (const QCheckBox* option : RememberedOptions()) settings.setValue(option->objectName(), option->isChecked());
}

void CDialogTerminal::RestoreOptions() {
  QSettings settings(usersettings::FilePath(), QSettings::IniFormat);
  settings.beginGroup(QStringLiteral("Terminal"));
  for (QCheckBox* option : RememberedOptions()) {
    // The current state is the default: on a first run, or for an option added later, the box
    // stays as it is.
    option->setChecked(settings.value(option->objectName(), option->isChecked()).toBool());
  }
}

std::array<QCheckBox*, 4> CDialogTerminal::RememberedOptions() const {
  // SaveOptions and RestoreOptions both walk this list, so an option added here is saved and
  // restored alike; the array size in the return type must grow with it.
  return {m_ui->hideRemarks, m_ui->automaticSend, m_ui->showSentLines, m_ui->timeStamps};
}

void CDialogTerminal::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Qt also sends show and hide events when the window system restores or minimises the window, so
  // this signal can come without a call to show() or hide() in the program.
  emit visibilityChanged(true);
}

void CDialogTerminal::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  emit visibilityChanged(false);
}
