// Tab page: Jewel tags. Reads the tag's UID with a request and the RID
// command, and sends READ, RALL, WRITE-E and WRITE-NE with that UID and the
// CRC, one byte per raw frame of "transfer data" (see
// core/cards/jewel_tag.h). The tag's answer to a command is shown by the
// terminal's poll.
#pragma once

#include <cstdint>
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
  void SetDefaults() override;
  void UpdateControls() override;

  void WriteSettings(settings::SettingsWriter& writer) const override;
  void LoadSettings(const settings::SettingsSection& section) override;

 private:
  void ConnectButtons();
  void GetUid();
  // Sends the command with `code`; a byte frame the reader refuses ends it
  // with `failure`.
  void SendCommand(uint8_t code, uint8_t data, const char* failure);

  std::unique_ptr<Ui::CViewJewelTag> m_ui;
};
