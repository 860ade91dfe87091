// Tab page "Ticketing": the value blocks of Mifare cards. Logging in to a
// sector, reading and writing a value block, incrementing, decrementing
// and copying it: each button sends one named command without waiting; the
// terminal's poll shows the reply.
#pragma once

#include <memory>
#include <string>

#include "shell/view_base.h"

namespace Ui {
class CViewTicketing;
}

class CViewTicketing : public CViewBase {
  Q_OBJECT

 public:
  explicit CViewTicketing(QWidget* parent);
  ~CViewTicketing() override;

  void ApplySettings() override {}
  void SetDefaults() override;
  void UpdateControls() override;

  void WriteSettings(settings::SettingsWriter& writer) const override;
  void LoadSettings(const settings::SettingsSection& section) override;

 private:
  void ConnectButtons();
  void PadFieldsOnFocusLoss();
  void DisableButtons();

  void Login();
  void ReadValue();
  void WriteValue();
  void Increment();
  void Decrement();
  void Copy();

  bool Binary() const;
  void Send(const char* command, const std::string& data) const;

  std::unique_ptr<Ui::CViewTicketing> m_ui;
};
