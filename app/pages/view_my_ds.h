// Tab page: my-d S cards.
// The page's controls arrive with its own feature; until then it is an
// empty form that takes part in the tab lifecycle.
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
  void SetDefaults() override {}
  void UpdateControls() override {}

 private:
  std::unique_ptr<Ui::CViewMyDS> m_ui;
};
