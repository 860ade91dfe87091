// Tab page: the reader's configuration registers.
// The register controls arrive with the register page's own feature; until
// then it is an empty form that takes part in the tab lifecycle and offers
// the two operations the main frame calls on it.
#pragma once

#include <cstdint>
#include <memory>

#include "shell/view_base.h"

namespace Ui {
class CViewRegister;
}

class CViewRegister : public CViewBase {
  Q_OBJECT

 public:
  explicit CViewRegister(QWidget* parent);
  ~CViewRegister() override;

  void ApplySettings() override {}
  void SetDefaults() override {}
  void UpdateControls() override {}

  // Baud rate chosen in the "Baud Rate" register; Apply Settings asks before
  // writing a rate that only USB readers support.
  int32_t ChosenBaudRate() const { return m_chosenBaudRate; }
  // "Set Register / Flag immediately": writes the focused register or flag.
  void WriteFocusedValueNow() {}

 private:
  std::unique_ptr<Ui::CViewRegister> m_ui;
  int32_t m_chosenBaudRate = 9600;
};
