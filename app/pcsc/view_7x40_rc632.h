// Tab page: Registers of the RC632 chip of a PC/SC reader.
// The page's controls arrive with its own feature; until then it is an
// empty form that takes part in the tab lifecycle.
#pragma once

#include <memory>

#include "shell/view_base.h"

namespace Ui {
class CView7x40RC632;
}

class CView7x40RC632 : public CViewBase {
  Q_OBJECT

 public:
  explicit CView7x40RC632(QWidget* parent);
  ~CView7x40RC632() override;

  void ApplySettings() override {}
  void SetDefaults() override {}
  void UpdateControls() override {}

 private:
  std::unique_ptr<Ui::CView7x40RC632> m_ui;
};
