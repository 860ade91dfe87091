/*
 * Asks for the PIN in a hidden edit prefilled from the environment. The PIN follows the edit at
 * all times, so it is also set after Cancel and the caller has to look at the dialog's result.
 */
#include "pages/pin_code.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QVBoxLayout>

#include "controls/hex_edit.h"

CPINCode::CPINCode(QWidget* parent) : QDialog(parent), m_edit(new CHexEdit(this)) {
  setWindowTitle(QStringLiteral("Enter PIN Code"));
  auto* label = new QLabel(QStringLiteral("Enter PIN Code to activate the Bootloader."), this);
  m_edit->setObjectName(QStringLiteral("pinEdit"));
  m_edit->setEchoMode(QLineEdit::Password);
  m_edit->setMaxLength(kMaxLength);
  // Connected before the default is set below, so that the default reaches m_pin even if the user
  // types nothing.
  connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) { m_pin = text; });
  m_edit->setText(DefaultPin().left(kMaxLength));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(m_edit);
  layout->addWidget(buttons);
}

QString CPINCode::DefaultPin() {
  // Read anew on each call, from the environment of this process.
  return QProcessEnvironment::systemEnvironment().value(QStringLiteral("TAGWRIGHT_BOOTLOADER_PIN"));
}
