// The terminal window: the program's console and log.
//
// The engineer types one reader command per line and sends it once, in a
// loop or as part of a macro; replies and every other part of the program
// print into the log pane. A 10 ms poll collects replies the reader sends
// without being waited for and runs the steps of loops and macros.
#pragma once

#include <readerlib/reader.h>

#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/run/line_engine.h"
#include "core/run/serial_transmitter.h"
#include "core/terminal/macro_file.h"
#include "shell/artwork.h"
#include "terminal/terminal_log.h"

class ConnectionManager;
class CSerialTools;
class QCheckBox;
class QHelpEvent;

namespace pcsc {
class PcscChannel;
class PcscTransmitter;
}  // namespace pcsc

namespace settings {
class SettingsSection;
class SettingsWriter;
}  // namespace settings

namespace Ui {
class CDialogTerminal;
}

class CDialogTerminal : public QWidget, private run::LineHost {
  Q_OBJECT

 public:
  static constexpr int kPollPeriodMs = 10;
  // Bounds of one tick's unsolicited replies: a reader that streams without
  // end cannot hold the window. What is left waits for the next tick, which
  // then follows as soon as the event loop has had its turn.
  static constexpr int kMaxRepliesPerTick = 1000;
  static constexpr int kReplyBudgetMs = 5;
  // Ticks the LED stays lit after a reply.
  static constexpr int kLedHoldLimit = 3;

  // Reads the macro file at `macroFilePath` into the macro table; the Macro
  // button edits the table and writes the file back.
  CDialogTerminal(const ConnectionManager& connection, const std::string& macroFilePath, QWidget* parent);
  ~CDialogTerminal() override;

  void SetSerialTools(CSerialTools* serialTools) { m_serialTools = serialTools; }
  // The channel that carries APDU lines while a PC/SC reader is open.
  void SetPcscChannel(pcsc::PcscChannel& channel);
  // Closes and opens the reader again ("x" or "reset" typed alone).
  void SetReopen(std::function<void()> reopen) { m_reopen = std::move(reopen); }
  // Closes the reader whose device went away; the poll tick notices it.
  void SetDeviceLost(std::function<void()> deviceLost) { m_deviceLost = std::move(deviceLost); }

  // Appends a message to the log: a zero-terminated text, or with `asBytes`
  // the byte display of `length` bytes; a `toolTip` explains it under the mouse.
  void TerminalPrint(const void* text, int length, bool asBytes, uint8_t colour, const QString& toolTip = {});
  void TerminalPrint(const char* text, uint8_t colour);
  // The text printed ahead of the next message ("Tag ", "SAM ").
  void TerminalSetRemark(std::string remark) { m_log.SetPendingRemark(std::move(remark)); }
  // A reply of the open serial reader: text in the ASCII protocol, bytes otherwise.
  void TerminalPrintReply(const uint8_t* reply, int length, uint8_t colour);
  // Runs one command, waits for its reply and shows it with its response time.
  void TerminalExecute(const char* command, const void* data, int length);
  // Rebuilds the command list and the enabled states after an open or close.
  void TerminalRefreshCommands();
  void TerminalStartPolling();
  void TerminalStopPolling();

  void ClearView() override;
  void ScrollToEnd();
  LedState Led() const { return m_led; }
  QString LogText() const { return m_log.PlainText(); }

  // The terminal's section of the settings file.
  void WriteSettings(settings::SettingsWriter& writer) const;
  void LoadSettings(const settings::SettingsSection& section);
  // The options remembered per user across runs: Hide Remarks, Automatic
  // Send, Show Sent Lines and Time Stamps.
  void SaveOptions() const;
  void RestoreOptions();

 signals:
  void visibilityChanged(bool visible);
  void ledChanged(LedState state);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void ConnectControls();
  void LoadMacros();
  void EditMacros();
  void TakeOverMacros(macros::MacroTable table);

  void SendLine();
  void AddToHistory(const QString& text);
  void PickHistoryEntry(int index);
  void PickCommand();
  void UpdateLengthLabel();
  void LoopClicked(bool checked);
  void StopRunning();

  void PollTick();
  void SerialTick();
  void CloseLostDevice();
  void TakeUnsolicitedReplies();
  bool TakeUnsolicitedReply();
  void PrintTrace();
  void AdvanceLedHold();
  void ShowLogToolTip(const QHelpEvent& event);
  std::array<QCheckBox*, 4> RememberedOptions() const;

  run::Outcome ShowApduExchange(const run::Exchange& exchange, bool timed);
  void PrintExchangeReply(const std::string& reply);
  void TakeStatusByte(const run::Exchange& exchange);
  void ShowLed(LedState state);
  uint8_t DisplayedStatusByte() const;

  // What the run engine's lines do in this window.
  bool Loop() const override;
  bool HideRemarks() const override;
  bool WaitsForSingleLines() const override;
  bool TimesExchanges() const override;
  void Remark(const std::string& remark) override;
  void PrepareSend() override;
  void LineSent(const run::TerminalLine& line) override;
  run::Outcome ShowExchange(const run::TerminalLine& line, const run::Exchange& exchange, bool timed,
                            bool inRun) override;
  run::Outcome Reopen() override;
  run::Outcome MacroMissing(const std::string& key) override;
  void RunChanged(bool runs) override;
  void ShowMessage(const std::string& text) override;
  run::Outcome SaveLog(const std::string& path) override;
  void PrintError(std::string_view text) override;

  std::unique_ptr<Ui::CDialogTerminal> m_ui;
  const ConnectionManager& m_connection;
  CSerialTools* m_serialTools = nullptr;
  std::function<void()> m_reopen;
  std::function<void()> m_deviceLost;
  TerminalLog m_log;

  QTimer m_pollTimer;
  bool m_inTick = false;
  // The last tick stopped at its bound while replies may still be waiting.
  bool m_repliesLeft = false;

  const std::string m_macroFilePath;
  macros::MacroTable m_macros;
  run::SerialTransmitter m_transmitter;
  // APDU lines while a PC/SC reader is open.
  std::unique_ptr<pcsc::PcscTransmitter> m_pcscTransmitter;
  run::LineEngine m_engine;

  uint8_t m_lastStatusByte = kNoStatusByte;
  LedState m_led = LedState::Off;
  int m_ledHold = 0;
};
