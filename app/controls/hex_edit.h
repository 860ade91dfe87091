// An edit field for hexadecimal text. Typed characters other than the
// hexadecimal digits are dropped, letters appear in upper case, and a paste
// keeps only the digits. The owner sets the length limit.
#pragma once

#include <QLineEdit>

class CHexEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit CHexEdit(QWidget* parent = nullptr);

  // Lets blanks through as well, for fields that hold bytes separated by
  // blanks (the ATR).
  void SetBlanksAllowed(bool allowed) { m_blanksAllowed = allowed; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Brings the text back to hexadecimal digits after a paste or drop.
  void FilterText();

  bool m_blanksAllowed = false;
};
