// The file dialogs of the settings file (Open, Save As).
//
// They go through this one interface so that tests can replace them: a
// modal dialog would block a test that drives the windows in-process.
#pragma once

#include <QString>
#include <optional>

class QWidget;

class SettingsFileDialogs {
 public:
  virtual ~SettingsFileDialogs() = default;
  // "Open": an existing settings file; nothing when cancelled.
  virtual std::optional<QString> AskFileToOpen(QWidget* parent) = 0;
  // "Save As": the file to save to, starting from `proposed`; nothing when
  // cancelled. A name without extension gets ".cfg".
  virtual std::optional<QString> AskFileToSave(QWidget* parent, const QString& proposed) = 0;
};

// The dialogs in use: the real ones unless a test replaced them.
SettingsFileDialogs& FileDialogs();
// Replaces the dialogs (nullptr restores the real ones); the caller keeps
// ownership and must outlive its use.
void ReplaceFileDialogs(SettingsFileDialogs* dialogs);
