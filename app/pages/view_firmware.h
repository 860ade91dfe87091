// Tab page: firmware update from an encrypted firmware file.
// The page's buttons arrive with its own feature; today it holds the inputs
// that the settings file keeps, with their defaults.
#pragma once

#include <memory>

#include "shell/view_base.h"

namespace Ui {
class CViewFirmware;
}

class CViewFirmware : public CViewBase {
  Q_OBJECT

 public:
  explicit CViewFirmware(QWidget* parent);
  ~CViewFirmware() override;

  void ApplySettings() override {}
  void SetDefaults() override;
  void UpdateControls() override {}

  void WriteSettings(settings::SettingsWriter& writer) const override;
  void LoadSettings(const settings::SettingsSection& section) override;

 private:
  std::unique_ptr<Ui::CViewFirmware> m_ui;
};
