// Tab page "ISO Commands": single low-level commands of ISO 14443-3 type A
// and B, ISO 14443-4 R- and S-blocks and the ISO 15693 inventory, so that a
// tester can step a card through its activation by hand. Every button
// sends one named command without waiting; the terminal's poll shows the
// card's answer.
#pragma once

#include <memory>
#include <string>

#include "core/cards/iso_block_frames.h"
#include "shell/view_base.h"

namespace Ui {
class CViewIsoCommands;
}

class CViewIsoCommands : public CViewBase {
  Q_OBJECT

 public:
  explicit CViewIsoCommands(QWidget* parent);
  ~CViewIsoCommands() override;

  void ApplySettings() override {}
  void SetDefaults() override {}
  void UpdateControls() override;

  void WriteSettings(settings::SettingsWriter& writer) const override;
  void LoadSettings(const settings::SettingsSection& section) override;

 private:
  void ConnectButtons();
  void DisableButtons();
  void SendBlock(cards::IsoBlock block) const;
  void Send(const char* command, const std::string& data) const;
  bool Binary() const;

  std::unique_ptr<Ui::CViewIsoCommands> m_ui;
};
