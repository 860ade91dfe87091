#include "connection/set_timeout.h"

#include <QSignalBlocker>
#include <algorithm>

#include "shell/title_width.h"
#include "ui_set_timeout.h"

namespace {

// The field is read as a decimal number: the digits before the first
// other character, 0 when there are none.
int32_t LeadingDecimal(const QString& text) {
  int32_t value = 0;
  for (QChar c : text) {
    if (!c.isDigit()) break;
    value = value * 10 + c.digitValue();
  }
  return value;
}

}  // namespace

CSetTimeout::CSetTimeout(int32_t timeoutMs, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CSetTimeout>()), m_timeout(timeoutMs) {
  m_ui->setupUi(this);
  FitWindowToTitle(*this);
  m_ui->timeoutSlider->setValue(timeoutMs);
  m_ui->timeoutEdit->setText(QString::number(timeoutMs));
  // Only the user's moves of the trackbar write the field; moves made from
  // the field do not, so the field keeps what was typed.
  connect(m_ui->timeoutSlider, &QSlider::valueChanged, this,
          [this](int value) { m_ui->timeoutEdit->setText(QString::number(value)); });
  connect(m_ui->timeoutEdit, &QLineEdit::textChanged, this, &CSetTimeout::TakeFieldValue);
  connect(m_ui->defaultButton, &QPushButton::clicked, this,
          [this] { m_ui->timeoutEdit->setText(QString::number(kDefault)); });
}

CSetTimeout::~CSetTimeout() = default;

void CSetTimeout::TakeFieldValue() {
  m_timeout = std::clamp(LeadingDecimal(m_ui->timeoutEdit->text()), kMinimum, kMaximum);
  const QSignalBlocker blocker(m_ui->timeoutSlider);
  m_ui->timeoutSlider->setValue(m_timeout);
}

void CSetTimeout::accept() {
  TakeFieldValue();
  QDialog::accept();
}
