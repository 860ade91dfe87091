// Tab page "DESFire": DESFire cards, with and without a SAM.
// The page's buttons arrive with its own feature; today it holds the inputs
// that the settings file keeps, with their defaults, and the command list
// with the data each command takes.
#pragma once

#include <memory>

#include "shell/view_base.h"

namespace Ui {
class CViewDESFire;
}

class CViewDESFire : public CViewBase {
  Q_OBJECT

 public:
  explicit CViewDESFire(QWidget* parent);
  ~CViewDESFire() override;

  void ApplySettings() override {}
  void SetDefaults() override;
  void UpdateControls() override {}

  void WriteSettings(settings::SettingsWriter& writer) const override;
  void LoadSettings(const settings::SettingsSection& section) override;

 private:
  void ShowDataHelp(int command);

  std::unique_ptr<Ui::CViewDESFire> m_ui;
};
