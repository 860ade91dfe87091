// "Enter PIN Code": the PIN that activates the reader's bootloader, typed
// hidden, at most 8 characters. The edit starts with the default PIN, a
// setting (the environment variable TAGWRIGHT_BOOTLOADER_PIN; empty when it
// is not set): no PIN is built into the program.
#pragma once

#include <QDialog>

class QLineEdit;

class CPINCode : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMaxLength = 8;

  explicit CPINCode(QWidget* parent);

  // The edit's text; every change updates it.
  QString Pin() const { return m_pin; }

  // The default bootloader PIN of this user.
  static QString DefaultPin();

 private:
  QLineEdit* m_edit;
  QString m_pin;
};
