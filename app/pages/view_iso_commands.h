// Tab page: ISO 14443 and ISO 15693 low-level commands.
// The page's controls arrive with its own feature; until then it is an
// empty form that takes part in the tab lifecycle.
#pragma once

#include <memory>

#include "shell/view_base.h"

namespace Ui {
class CViewIsoCommands;
}

class CViewIsoCommands : public CViewBase {
  Q_OBJECT

 public:
  explicit CViewIsoCommands(QWidget* parent);
  ~CViewIsoCommands() override;

  void ApplySettings() override {}
  void SetDefaults() override {}
  void UpdateControls() override {}

 private:
  std::unique_ptr<Ui::CViewIsoCommands> m_ui;
};
