// Tab page: Mifare sectors, blocks, registers and the user port.
// The page's controls arrive with its own feature; until then it is an
// empty form that takes part in the tab lifecycle.
#pragma once

#include <memory>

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
  void SetDefaults() override {}
  void UpdateControls() override {}

 private:
  std::unique_ptr<Ui::CViewOperations> m_ui;
};
