// Tab page: DESFire cards, with and without a SAM.
// The page's controls arrive with its own feature; until then it is an
// empty form that takes part in the tab lifecycle.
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
  void SetDefaults() override {}
  void UpdateControls() override {}

 private:
  std::unique_ptr<Ui::CViewDESFire> m_ui;
};
