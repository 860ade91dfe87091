// An editable combo box for hexadecimal text: whatever is typed or pasted
// into its edit part is cut back to upper-case hexadecimal digits at once,
// and a paste longer than its limit is refused (see CHexEdit).
#pragma once

#include <QComboBox>

class CHexComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit CHexComboBox(QWidget* parent = nullptr);

 private:
  void FilterText();
};
