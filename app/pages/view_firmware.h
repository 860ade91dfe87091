// Tab page "Firmware": replaces a serial reader's firmware with an
// encrypted firmware file. Loads and checks the file with its password,
// switches the reader into its bootloader (asking for the bootloader PIN
// when it runs its application firmware), sends the image frame by frame
// with a progress bar and reports each outcome in a message box; after a
// complete upload the reader is opened again so that its new firmware is
// identified.
//
// The upload takes minutes at low rates. It runs on the user-interface
// thread, but between frames (and during the bootloader's start-up wait)
// the page lets the event loop paint and run its timers; user input waits
// until the upload has ended, so nothing else can talk to the reader
// meanwhile. There is no cancel: a half-written firmware leaves the reader
// in its bootloader, which only a complete upload ends.
#pragma once

#include <QByteArray>
#include <memory>

#include "core/firmware/firmware_update_flow.h"
#include "shell/view_base.h"

namespace Ui {
class CViewFirmware;
}

class CViewFirmware : public CViewBase {
  Q_OBJECT

 public:
  explicit CViewFirmware(QWidget* parent);
  ~CViewFirmware() override;

  void ApplySettings() override {}
  void SetDefaults() override;
  void UpdateControls() override;

  void WriteSettings(settings::SettingsWriter& writer) const override;
  void LoadSettings(const settings::SettingsSection& section) override;

  bool ImageAccepted() const { return m_imageAccepted; }

 private:
  void LoadFirmware();
  void GetBootloaderVersion();
  void StartUpdate();

  void DropImage();
  void RefuseFile(const QString& message);
  void EnableUpdateControls(bool imageAccepted);
  firmwareupdate::Callbacks UpdateCallbacks();
  void ShowProgress(int32_t framesSent);
  void ReportOutcome(const firmwareupdate::Result& result);

  std::unique_ptr<Ui::CViewFirmware> m_ui;
  // The whole file; the reader library reads the frames from it during the
  // upload.
  QByteArray m_image;
  bool m_imageAccepted = false;
  // This page switched the open reader into its bootloader.
  bool m_putInBootloader = false;
};
