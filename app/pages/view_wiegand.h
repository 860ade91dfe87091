// Tab page: Wiegand administration cards. Logs in to a sector of a Mifare
// card and writes or reads the up to three blocks at its start: the header
// with the operation, the user settings and the administration settings
// (layout in core/cards/wiegand_card.h). Results and warnings go to the
// terminal.
#pragma once

#include <memory>
#include <optional>

#include "core/cards/wiegand_card.h"

#include "shell/view_base.h"

namespace Ui {
class CViewWiegand;
}

class CViewWiegand : public CViewBase {
  Q_OBJECT

 public:
  explicit CViewWiegand(QWidget* parent);
  ~CViewWiegand() override;

  void ApplySettings() override {}
  void SetDefaults() override;
  void UpdateControls() override;

  void WriteSettings(settings::SettingsWriter& writer) const override;
  void LoadSettings(const settings::SettingsSection& section) override;

 private:
  void ConnectButtons();
  void PadFieldsOnFocusLoss();

  void Login();
  void Write();
  void Read();

  int FirstBlock() const;
  cards::wiegand::Header HeaderFromPage() const;
  cards::wiegand::UserSettings UserFromPage() const;
  cards::wiegand::AdminSettings AdminFromPage() const;
  void ShowHeader(const cards::wiegand::Header& header);
  void ShowUser(const cards::wiegand::UserSettings& settings);
  void ShowAdmin(const cards::wiegand::AdminSettings& settings);

  std::unique_ptr<Ui::CViewWiegand> m_ui;
};
