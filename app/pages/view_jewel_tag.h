// Tab page: Jewel tags.
// The page's controls arrive with its own feature; until then it is an
// empty form that takes part in the tab lifecycle.
#pragma once

#include <memory>

#include "shell/view_base.h"

namespace Ui {
class CViewJewelTag;
}

class CViewJewelTag : public CViewBase {
  Q_OBJECT

 public:
  explicit CViewJewelTag(QWidget* parent);
  ~CViewJewelTag() override;

  void ApplySettings() override {}
  void SetDefaults() override {}
  void UpdateControls() override {}

 private:
  std::unique_ptr<Ui::CViewJewelTag> m_ui;
};
