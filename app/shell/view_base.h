// Base of every tab page: the page's bit of the page table, whether the
// Apply button was on while the page was shown, and the three operations the
// main frame and connection management call without knowing the page's kind.
#pragma once

#include <QWidget>
#include <cstdint>

namespace settings {
class SettingsSection;
class SettingsWriter;
}  // namespace settings

class CViewBase : public QWidget {
  Q_OBJECT

 public:
  // `setsApplyButton`: showing the page switches the main toolbar's Apply
  // button to the page's has-settings-to-apply flag.
  CViewBase(uint32_t pageBit, bool setsApplyButton, QWidget* parent);

  uint32_t PageBit() const { return m_pageBit; }
  bool HasSettingsToApply() const { return m_hasSettingsToApply; }
  void SetHasSettingsToApply(bool on) { m_hasSettingsToApply = on; }

  // Writes the page's settings to the reader (Ctrl+W).
  virtual void ApplySettings() = 0;
  // Puts the page's inputs back to their defaults (Ctrl+D).
  virtual void SetDefaults() = 0;
  // Enables or disables the page's controls for the current connection.
  virtual void UpdateControls() = 0;

  // The settings file: a page writes its section from its controls as they
  // stand, and reads it back into them. A page without a section (the RC632
  // page) writes and reads nothing.
  virtual void WriteSettings(settings::SettingsWriter& /*writer*/) const {}
  virtual void LoadSettings(const settings::SettingsSection& /*section*/) {}

 signals:
  // A page that sets the Apply button became visible.
  void applyButtonRequested(bool enabled);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  const uint32_t m_pageBit;
  const bool m_setsApplyButton;
  bool m_hasSettingsToApply = false;
};
