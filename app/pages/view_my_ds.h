// Tab page "my-d": my-d S memory cards.
// The page's buttons arrive with its own feature; today it holds the inputs
// that the settings file keeps, with their defaults, and tells what data
// the chosen command takes.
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

  std::unique_ptr<Ui::CViewMyDS> m_ui;
};
