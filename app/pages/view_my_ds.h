// Tab page "my-d": my-d S memory cards. Authenticates with the reader's
// "as" command and sends the card's memory commands (halt, read, the write
// variants) with "z"; the data are laid out in core/cards/my_ds.h. The
// terminal's poll shows the card's answers. The page tells what data the
// chosen command takes.
#pragma once

#include <memory>

#include "shell/view_base.h"

namespace Ui {
class CViewMyDS;
}

class CViewMyDS : public CViewBase {
  Q_OBJECT

 public:
  explicit CViewMyDS(QWidget* parent);
  ~CViewMyDS() override;

  void ApplySettings() override {}
  void SetDefaults() override;
  void UpdateControls() override {}

  void WriteSettings(settings::SettingsWriter& writer) const override;
  void LoadSettings(const settings::SettingsSection& section) override;

 private:
  void ShowDataHelp();
  void PadFieldsOnFocusLoss();
  void Authenticate();
  void SendCommand();

  std::unique_ptr<Ui::CViewMyDS> m_ui;
};
