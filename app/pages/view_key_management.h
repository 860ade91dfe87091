// Tab page: the reader's key table. Logs in to the reader with a table key
// (mutual DES challenge-response), adds, updates and deletes keys sent
// enciphered under the login key, changes key types, reads and writes
// access rights, queries and resets the table and logs out (data laid out
// in core/cards/key_management.h). Only the login waits for its replies;
// the terminal's poll shows every other reply.
#pragma once

#include <memory>
#include <string>

#include "core/cards/key_management.h"

#include "shell/view_base.h"

namespace Ui {
class CViewKeyManagement;
}

class CViewKeyManagement : public CViewBase {
  Q_OBJECT

 public:
  explicit CViewKeyManagement(QWidget* parent);
  ~CViewKeyManagement() override;

  void ApplySettings() override {}
  void SetDefaults() override;
  void UpdateControls() override {}

  void WriteSettings(settings::SettingsWriter& writer) const override;
  void LoadSettings(const settings::SettingsSection& section) override;

 private:
  void ConnectControls();
  void PadFieldsOnFocusLoss();
  void ShowManagedType(int type);
  cards::keytable::KeyType ManagedType() const;
  bool Ascii() const;

  void Login();
  void Logout();
  void GetStatus();
  void ResetTable();
  void UpdateKey(bool remove);
  void ChangeType();
  void ReadAccess();
  void WriteAccess();
  void Send(const char* command, const std::string& data) const;

  std::unique_ptr<Ui::CViewKeyManagement> m_ui;
};
