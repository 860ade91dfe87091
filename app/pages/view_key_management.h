// Tab page: The reader's key table.
// The page's controls arrive with its own feature; until then it is an
// empty form that takes part in the tab lifecycle.
#pragma once

#include <memory>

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
  void SetDefaults() override {}
  void UpdateControls() override {}

 private:
  std::unique_ptr<Ui::CViewKeyManagement> m_ui;
};
