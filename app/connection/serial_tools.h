// "Serial Tools": the tool window shown while a serial reader is open, with
// buttons for the everyday reader commands, the highspeed select, and the
// terminal's options for debug output, timing and broadcast.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class ConnectionManager;
class CDialogTerminal;
class QPushButton;
class QRadioButton;

namespace Ui {
class CSerialTools;
}

class CSerialTools : public QWidget {
  Q_OBJECT

 public:
  // Rates of the highspeed select, in the order of the radio buttons.
  enum class Speed { k106 = 0, k212 = 1, k424 = 2, k848 = 3 };

  CSerialTools(const ConnectionManager& connection, CDialogTerminal& terminal, QWidget* parent);
  ~CSerialTools() override;

  // The "Reset" button reopens the reader through this.
  void SetReopen(std::function<void()> reopen) { m_reopen = std::move(reopen); }

  // The option boxes for the current connection: Broadcast only in the
  // binary protocol; with no reader open all three unchecked.
  void UpdateOptions();
  // Enables the command buttons of the commands the open reader supports.
  void EnableSupportedCommands(const std::function<bool(const char* command)>& supported);
  void DisableCommands();

  bool DebugOutput() const;
  bool LogTiming() const;
  bool Broadcast() const;
  void SetDebugOutput(bool on);
  void SetLogTiming(bool on);
  void SetBroadcast(bool on);
  void SetBroadcastEnabled(bool enabled);
  Speed HighspeedSpeed() const;
  void SetHighspeedSpeed(Speed speed);

 private:
  struct CommandButton {
    QPushButton* button;
    const char* command;  // the named command the button sends
  };

  void ConnectButtons();
  void SendFromButton(const char* command);
  void SendHighspeedSelect();
  void Send(const char* command, const void* data, int length);
  const std::array<QRadioButton*, 4> SpeedButtons() const;

  std::unique_ptr<Ui::CSerialTools> m_ui;
  const ConnectionManager& m_connection;
  CDialogTerminal& m_terminal;
  std::function<void()> m_reopen;
};
