/*
 * Keeps a hex box, a decimal box, a slider and the edited register's own field at the same value.
 * The hex box is the hub: steps, slider, default and decimal input all set its text, and its
 * handler passes the value on to the others. Since setting a text runs the next handler, each one
 * compares values first, which ends the round. In scale mode the slider and steps count positions
 * on the conductance scale instead of values. Target and mode take effect with the next Refresh.
 */
#include "register/edit_register.h"

#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <algorithm>

#include "connection/connection_manager.h"
#include "controls/latin1_text.h"
#include "core/hex/hex_convert.h"
#include "core/register/register_catalogue.h"
#include "ui_edit_register.h"

namespace {

constexpr int kMaxValue = 255;
constexpr int kMaxScalePosition = catalogue::kConductanceScaleSize - 1;
constexpr int kHexDigits = 2;

QString HexText(uint8_t value) { return QString::fromLatin1(ByteToHex(value).c_str()); }

}  // namespace

CEditRegister::CEditRegister(const ConnectionManager& connection, QWidget* parent)
    : QWidget(parent, Qt::Tool), m_ui(std::make_unique<Ui::CEditRegister>()), m_connection(connection) {
  m_ui->setupUi(this);
  // Letters are kept out here; the range is limited in DecimalChanged.
  m_ui->decimalEdit->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_ui->decimalEdit));
  ConnectControls();
}

CEditRegister::~CEditRegister() = default;

void CEditRegister::ConnectControls() {
  connect(m_ui->hexEdit, &QLineEdit::textChanged, this, &CEditRegister::HexChanged);
  connect(m_ui->decimalEdit, &QLineEdit::textChanged, this, &CEditRegister::DecimalChanged);
  connect(m_ui->stepUpButton, &QToolButton::clicked, this, [this] { Step(+1); });
  connect(m_ui->stepDownButton, &QToolButton::clicked, this, [this] { Step(-1); });
  connect(m_ui->valueSlider, &QSlider::valueChanged, this, &CEditRegister::TrackbarMoved);
  connect(m_ui->defaultButton, &QPushButton::clicked, this, &CEditRegister::ShowDefault);
}

// Only the pointer is kept, so the field must stay alive until another target is set or
// DisableControls drops it.
void CEditRegister::SetTarget(QLineEdit* target) { m_target = target; }

void CEditRegister::SetLabel(const QString& name, uint8_t address) {
  m_address = address;
  m_ui->registerLabel->setText(name + QStringLiteral(" (%1h)").arg(HexText(address)));
}

void CEditRegister::SetDescription(const QString& description, uint8_t defaultValue) {
  m_defaultValue = defaultValue;
  m_ui->descriptionLabel->setText(description + QStringLiteral(" Default value is %1h.").arg(HexText(defaultValue)));
}

void CEditRegister::SetScaleMode(bool on) { m_scaleMode = on; }

void CEditRegister::EnableControls() {
  for (QWidget* control : std::initializer_list<QWidget*>{m_ui->hexEdit, m_ui->stepUpButton, m_ui->stepDownButton,
                                                          m_ui->valueSlider, m_ui->decimalEdit, m_ui->defaultButton}) {
    control->setEnabled(true);
  }
  // Starts with the full byte range; Refresh narrows it when scale mode is on.
  SetRanges(kMaxValue);
  const QSignalBlocker blocker(m_ui->valueSlider);
  m_ui->valueSlider->setValue(0);
}

void CEditRegister::DisableControls() {
  for (QWidget* control : std::initializer_list<QWidget*>{m_ui->hexEdit, m_ui->stepUpButton, m_ui->stepDownButton,
                                                          m_ui->valueSlider, m_ui->decimalEdit, m_ui->defaultButton}) {
    // The boxes are disabled before they are cleared below, so their handlers return early and
    // nothing is written to a register.
    control->setEnabled(false);
  }
  m_target = nullptr;
  m_ui->registerLabel->setText(QStringLiteral("Register"));
  m_ui->descriptionLabel->setText(QStringLiteral("Description"));
  m_defaultValue = 0;
  m_address.reset();
  m_scaleMode = false;
  m_scalePosition = 0;
  // The value of a register that is no longer edited is not left standing.
  m_ui->hexEdit->clear();
  m_ui->decimalEdit->clear();
}

void CEditRegister::UpdateAfterConnection() {
  if (m_connection.State().readerOpen && HasTarget()) {
    // Refresh must follow, as this leaves the slider at 0 whatever the register holds.
    EnableControls();
  } else {
    DisableControls();
  }
  Refresh();
}

void CEditRegister::Refresh() {
  if (!HasTarget()) {
    DisableControls();
    return;
  }
  SetRanges(m_scaleMode ? kMaxScalePosition : kMaxValue);
  const QString text = m_target->text();
  if (text != m_ui->hexEdit->text()) {
    m_ui->hexEdit->setText(text);
    m_ui->decimalEdit->setText(text.isEmpty() ? QString() : QString::number(HexValue()));
  }
  // Ranges and positions follow the register even when its text is the
  // one already shown (another register with the same value).
  MovePositionsTo(HexValue());
}

// Shrinking the range can move the slider, and without the blocker TrackbarMoved would take that
// for user input and change the register.
void CEditRegister::SetRanges(int maximum) {
  const QSignalBlocker blocker(m_ui->valueSlider);
  m_ui->valueSlider->setRange(0, maximum);
  m_ui->valueSlider->setPageStep(1);
}

uint8_t CEditRegister::HexValue() const {
  return static_cast<uint8_t>(HexToNumber(Latin1(m_ui->hexEdit->text())));
}

// Zero and values missing from the scale, such as a half-typed one, go to position 0. The slider
// is blocked because its signal would turn the position back into a value and overwrite the text
// being typed.
void CEditRegister::MovePositionsTo(uint8_t value) {
  int position = value;
  if (m_scaleMode) {
    position = value == 0 ? 0 : catalogue::ConductancePosition(value).value_or(0);
    m_scalePosition = position;
  }
  const QSignalBlocker blocker(m_ui->valueSlider);
  m_ui->valueSlider->setValue(position);
}

void CEditRegister::HexChanged() {
  const QString text = m_ui->hexEdit->text();
  // A disabled box is kept empty, and its text never reaches the register.
  if (!m_ui->hexEdit->isEnabled()) {
    if (!text.isEmpty()) m_ui->hexEdit->clear();
    return;
  }
  uint8_t value = HexValue();
  // Waits for both digits, so that the first digit of a valid value is not replaced while typing;
  // zero is let through as well.
  if (m_scaleMode && text.size() == kHexDigits && value != 0 && !catalogue::ConductancePosition(value)) {
    // Replacing the text runs this handler again with a value on the scale.
    m_scalePosition = 0;
    m_ui->hexEdit->setText(HexText(catalogue::ConductanceValue(0)));
    return;
  }
  MovePositionsTo(value);
  // Numbers are compared, not texts, so "5" typed over a register showing "05" leaves the
  // register's field alone.
  if (HasTarget() && HexToNumber(Latin1(m_target->text())) != value) m_target->setText(text);
  const QString decimal = QString::number(value);
  if (m_ui->decimalEdit->text() != decimal) m_ui->decimalEdit->setText(decimal);
}

void CEditRegister::DecimalChanged() {
  const QString text = m_ui->decimalEdit->text();
  if (!m_ui->decimalEdit->isEnabled()) {
    if (text != QStringLiteral("0")) m_ui->decimalEdit->setText(QStringLiteral("0"));
    return;
  }
  // At most three digits: the number always fits before it is limited.
  const int number = std::clamp(text.toInt(), 0, kMaxValue);
  // Rewriting the text runs this handler again with the limited number: "300" becomes "255", "007"
  // becomes "7" and an empty box "0".
  if (text != QString::number(number)) {
    m_ui->decimalEdit->setText(QString::number(number));
    return;
  }
  // Equal numbers leave the hex box alone, so a single digit typed there is not expanded to two at
  // once.
  if (HexValue() != number) m_ui->hexEdit->setText(HexText(static_cast<uint8_t>(number)));
}

// From 0F a step up gives 16: the hex box shows "10", and its handler updates the slider, the
// register and the decimal box. At 00 and FF a step beyond the end changes nothing. In scale mode
// the position moves by one and the value is looked up from it.
void CEditRegister::Step(int direction) {
  int value = HexValue();
  if (value == 0) m_scalePosition = 0;
  if (m_scaleMode) {
    m_scalePosition = std::clamp(m_scalePosition + direction, 0, kMaxScalePosition);
    value = catalogue::ConductanceValue(m_scalePosition);
  } else {
    value = std::clamp(value + direction, 0, kMaxValue);
  }
  ShowValue(static_cast<uint8_t>(value));
}

// Runs for the user's moves only, since the code blocks the slider's signals whenever it sets the
// position itself.
void CEditRegister::TrackbarMoved(int position) {
  if (!m_connection.State().readerOpen) return;
  int value = position;
  if (m_scaleMode) {
    m_scalePosition = position;
    value = catalogue::ConductanceValue(position);
  }
  ShowValue(static_cast<uint8_t>(value));
}

// Setting the hex text is enough, as HexChanged carries the value to the other controls.
void CEditRegister::ShowDefault() { m_ui->hexEdit->setText(HexText(m_defaultValue)); }

void CEditRegister::ShowValue(uint8_t value) {
  m_ui->hexEdit->setText(HexText(value));
  m_ui->decimalEdit->setText(QString::number(value));
}
