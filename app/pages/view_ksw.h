// Tab page: KSW temperature-logger tags.
// The page's controls arrive with its own feature; until then it is an
// empty form that takes part in the tab lifecycle.
#pragma once

#include <memory>

#include "shell/view_base.h"

namespace Ui {
class CViewKSW;
}

class CViewKSW : public CViewBase {
  Q_OBJECT

 public:
  explicit CViewKSW(QWidget* parent);
  ~CViewKSW() override;

  void ApplySettings() override {}
  void SetDefaults() override {}
  void UpdateControls() override {}

 private:
  std::unique_ptr<Ui::CViewKSW> m_ui;
};
