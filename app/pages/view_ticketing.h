// Tab page: Mifare value blocks.
// The page's controls arrive with its own feature; until then it is an
// empty form that takes part in the tab lifecycle.
#pragma once

#include <memory>

#include "shell/view_base.h"

namespace Ui {
class CViewTicketing;
}

class CViewTicketing : public CViewBase {
  Q_OBJECT

 public:
  explicit CViewTicketing(QWidget* parent);
  ~CViewTicketing() override;

  void ApplySettings() override {}
  void SetDefaults() override {}
  void UpdateControls() override {}

 private:
  std::unique_ptr<Ui::CViewTicketing> m_ui;
};
