// Tab page: Firmware update from an encrypted firmware file.
// The page's controls arrive with its own feature; until then it is an
// empty form that takes part in the tab lifecycle.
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
  void SetDefaults() override {}
  void UpdateControls() override {}

 private:
  std::unique_ptr<Ui::CViewFirmware> m_ui;
};
