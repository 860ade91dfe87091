/*
 * Asks the user for a settings file through Qt's modal dialogs. Callers reach them through a
 * global pointer that normally names the real dialogs and can be switched to a substitute. Both
 * questions share Run, which turns the dialog's outcome into a path or nothing.
 */
#include "settings/settings_file_dialogs.h"

#include <QFileDialog>

namespace {

const QString kFilter = QStringLiteral("Settings Files (*.cfg)");
const QString kExtension = QStringLiteral("cfg");

class RealFileDialogs final : public SettingsFileDialogs {
 public:
  std::optional<QString> AskFileToOpen(QWidget* parent) override {
    QFileDialog dialog(parent, QStringLiteral("Open"), QString(), kFilter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return Run(dialog);
  }

  std::optional<QString> AskFileToSave(QWidget* parent, const QString& proposed) override {
    // The proposed path goes in as the starting directory; its last part becomes the preselected
    // file name.
    QFileDialog dialog(parent, QStringLiteral("Save As"), proposed, kFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(kExtension);
    return Run(dialog);
  }

 private:
  static std::optional<QString> Run(QFileDialog& dialog) {
    // exec blocks until the dialog closes. An accepted dialog without a file counts as cancelled,
    // which also keeps constFirst off an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
  }
};

RealFileDialogs g_realDialogs;
SettingsFileDialogs* g_dialogs = &g_realDialogs;

}  // namespace

SettingsFileDialogs& FileDialogs() { return *g_dialogs; }

// The pointer is stored as it is and never deleted here.
void ReplaceFileDialogs(SettingsFileDialogs* dialogs) { g_dialogs = dialogs ? dialogs : &g_realDialogs; }
