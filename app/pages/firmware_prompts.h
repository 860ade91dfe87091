// What the firmware page asks the user: the firmware file, the file's
// password (CPassword) and the bootloader PIN (CPINCode).
//
// The questions go through this one interface so that tests can replace
// them: a modal dialog would block a test that drives the windows
// in-process.
#pragma once

#include <QString>
#include <optional>

class QWidget;

class FirmwarePrompts {
 public:
  virtual ~FirmwarePrompts() = default;
  // An existing encrypted firmware file; nothing when cancelled.
  virtual std::optional<QString> AskFirmwareFile(QWidget* parent) = 0;
  // The file's password; nothing when cancelled.
  virtual std::optional<QString> AskPassword(QWidget* parent) = 0;
  // The bootloader PIN (8 hexadecimal characters); nothing when cancelled.
  virtual std::optional<QString> AskPin(QWidget* parent) = 0;
};

// The prompts in use: the real dialogs unless a test replaced them.
FirmwarePrompts& Prompts();
// Replaces the prompts (nullptr restores the real ones); the caller keeps
// ownership and must outlive its use.
void ReplaceFirmwarePrompts(FirmwarePrompts* prompts);
