// "Enter Password": the password of an encrypted firmware file, typed
// hidden, at most 16 characters.
#pragma once

#include <QDialog>

class QLineEdit;

class CPassword : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMaxLength = 16;

  explicit CPassword(QWidget* parent);

  // The text as it stood when OK was pressed.
  QString Password() const { return m_password; }

 private:
  QLineEdit* m_edit;
  QString m_password;
};
