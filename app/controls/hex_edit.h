// An edit field for hexadecimal text. Typed characters other than the
// hexadecimal digits are dropped, letters appear in upper case, and a paste
// keeps only the digits. The owner sets the length limit; a paste or drop
// whose digits do not fit is refused whole with a message, never cut to
// the limit.
#pragma once

#include <QLineEdit>

class CHexEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit CHexEdit(QWidget* parent = nullptr);

  // Lets blanks through as well, for fields that hold bytes separated by
  // blanks (the ATR).
  void SetBlanksAllowed(bool allowed) { m_blanksAllowed = allowed; }

  // The message shown when pasted or dropped data do not fit.
  static QString TooLongMessage(int limit);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Inserts the hexadecimal characters of `text` in place of the selection
  // when they fit; otherwise leaves the field as it was and says so.
  void InsertIfFits(const QString& text);
  void PasteClipboard();

  // Brings the text back to hexadecimal digits after a paste or drop.
  void FilterText();

  bool m_blanksAllowed = false;
};
