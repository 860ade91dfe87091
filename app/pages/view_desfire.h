// Tab page "DESFire": DESFire cards, with and without a SAM. Switches the
// reader's SAM off or into one of its three modes, authenticates to the
// card, lists and selects applications, lists file IDs, sets the file
// settings the engine uses for later file commands, and sends any of the
// engine's commands with free hexadecimal data. Every action goes through
// the reader library's DESFire/SAM engine and waits for it; the output is
// shown in the terminal.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <readerlib/reader.h>

#include "shell/view_base.h"

namespace Ui {
class CViewDESFire;
}

class CViewDESFire : public CViewBase {
  Q_OBJECT

 public:
  explicit CViewDESFire(QWidget* parent);
  ~CViewDESFire() override;

  void ApplySettings() override {}
  void SetDefaults() override;
  void UpdateControls() override;

  void WriteSettings(settings::SettingsWriter& writer) const override;
  void LoadSettings(const settings::SettingsSection& section) override;

 private:
  using Output = std::array<uint8_t, kReaderReplySize>;

  void ConnectButtons();
  void PadFieldsOnFocusLoss();
  void ShowDataHelp(int command);

  void SendCommand();
  void Login();
  void GetApplicationIds();
  void SelectApplication();
  void GetFileIds();
  void SetFileSettings();
  void SamOff();
  void SamOn(uint8_t mode);
  void InitBlockNumber();
  void SendTransmissionFactor();

  bool Binary() const;
  bool Gemel2Reader() const;
  // Runs one engine command on the hexadecimal text `hex`.
  Output Run(uint8_t command, const std::string& hex) const;
  void Show(const Output& output) const;
  Output SetSamMode(uint8_t mode) const;
  void ResetLists();

  std::unique_ptr<Ui::CViewDESFire> m_ui;
};
