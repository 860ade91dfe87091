// Tab page "Std. Operations": the basic operations of a serial reader on
// ISO 14443A (Mifare) cards and on the reader itself. Logging in to a
// sector, reading, writing and locking a block, reading and writing a
// register, and reading, setting and pulsing the user port: each button
// sends one named command. Only the register write waits for its reply;
// the terminal's poll shows every other reply.
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "shell/view_base.h"

namespace Ui {
class CViewOperations;
}

class CViewOperations : public CViewBase {
  Q_OBJECT

 public:
  explicit CViewOperations(QWidget* parent);
  ~CViewOperations() override;

  void ApplySettings() override {}
  void SetDefaults() override;
  void UpdateControls() override;

  void WriteSettings(settings::SettingsWriter& writer) const override;
  void LoadSettings(const settings::SettingsSection& section) override;

 private:
  void ConnectButtons();
  void PadFieldsOnFocusLoss();
  void DisableActionControls();

  void Login();
  void ReadBlock();
  void WriteBlock();
  void LockBlock();
  void ReadRegister();
  void WriteRegister();
  void ReadUserPort();
  void WriteUserPort();
  void SendUserPortValue();

  // The open reader speaks the binary protocol.
  bool Binary() const;
  // A one-byte field for the wire (see EncodeByteField).
  std::string ByteField(const QString& text) const;
  std::string LoginData() const;
  void Send(const char* command, const std::string& data) const;

  std::unique_ptr<Ui::CViewOperations> m_ui;
};
