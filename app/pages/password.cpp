/*
 * Asks for a password and keeps the typed text apart from the edit: it is copied to m_password
 * only on OK. After Cancel, Password() still returns what it held before.
 */
#include "pages/password.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CPassword::CPassword(QWidget* parent) : QDialog(parent), m_edit(new QLineEdit(this)) {
  setWindowTitle(QStringLiteral("Enter Password"));
  auto* label = new QLabel(QStringLiteral("&Enter Password"), this);
  label->setBuddy(m_edit);
  m_edit->setObjectName(QStringLiteral("passwordEdit"));
  m_edit->setEchoMode(QLineEdit::Password);
  m_edit->setMaxLength(kMaxLength);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    // Copied before accept(), so the text is in place when the dialog reports its result.
    m_password = m_edit->text();
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(m_edit);
  layout->addWidget(buttons);
}
