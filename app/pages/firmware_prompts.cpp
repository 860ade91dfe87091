/*
 * Supplies the user's answers for the firmware page, each from a modal dialog that yields a value
 * only when accepted. Callers go through Prompts(), which prefers a registered replacement over
 * the built-in dialogs.
 */
#include "pages/firmware_prompts.h"

#include <QFileDialog>

#include "pages/password.h"
#include "pages/pin_code.h"

namespace {

class DialogPrompts final : public FirmwarePrompts {
 public:
  std::optional<QString> AskFirmwareFile(QWidget* parent) override {
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("efw"));
    dialog.setNameFilters({QStringLiteral("Encrypted Firmware Files (*.efw)"), QStringLiteral("All Files (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
  }

  std::optional<QString> AskPassword(QWidget* parent) override {
    CPassword dialog(parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Password();
  }

  std::optional<QString> AskPin(QWidget* parent) override {
    CPINCode dialog(parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Pin();
  }
};

// Not owned here; null means the real dialogs.
FirmwarePrompts* g_replacement = nullptr;

}  // namespace

FirmwarePrompts& Prompts() {
  static DialogPrompts dialogs;
  // The choice is made at each call, so a replacement takes effect on the next Prompts() call, but
  // a reference obtained earlier still leads to the previous object.
  return g_replacement ? *g_replacement : dialogs;
}

void ReplaceFirmwarePrompts(FirmwarePrompts* prompts) { g_replacement = prompts; }
