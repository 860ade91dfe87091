/*
 * Collects key, data and IV from three editable boxes and runs DES over them through the core
 * functions. Each box's text is normalised when the focus leaves it and again at the start of Run,
 * so the core gets normalised text even if a field is still being edited. Run then moves the three
 * values to the top of their lists and returns the core's answer as text.
 */
#include "tools/encryption_des.h"

#include <QLineEdit>
#include <functional>
#include <string>

#include "core/tools/des_tool.h"
#include "pages/focus_loss.h"
#include "pages/page_controls.h"
#include "ui_encryption_des.h"

namespace {

// Lengths count hex digits: with the 16 digits of an 8-byte DES block, the data limit below is
// 2047 x 16 = 32752.
constexpr int kInitVectorLength = static_cast<int>(destool::kBlockDigits);
constexpr int kKeyLength = static_cast<int>(destool::kTripleKeyDigits);
// The largest whole number of blocks a line edit holds (32767 characters),
// so that padding never makes the data or the result longer than the field.
constexpr int kDataLength = 32767 / kInitVectorLength * kInitVectorLength;

const QString kEncryption = QStringLiteral("Encryption");
const QString kDecryption = QStringLiteral("Decryption");

// Replaces the box's text by its normalised form when that differs.
void Normalise(QComboBox& box, const std::function<std::string(std::string_view)>& normalise) {
  const QString normalised = QString::fromStdString(normalise(Latin1(box.currentText())));
  if (normalised != box.currentText()) box.setEditText(normalised);
}

// A used value goes to the top of the box's list, an equal entry moving up.
void InsertIntoHistory(QComboBox& box, const QString& value) {
  // MatchFixedString alone ignores case, so the second flag is needed to keep entries differing
  // only in case apart. Using C from the list A, B, C gives C, A, B.
  const int existing = box.findText(value, Qt::MatchFixedString | Qt::MatchCaseSensitive);
  if (existing >= 0) box.removeItem(existing);
  box.insertItem(0, value);
  box.setCurrentIndex(0);
}

}  // namespace

CEncryptionDES::CEncryptionDES(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::CEncryptionDES>()) {
  m_ui->setupUi(this);
  Initialise();
  NormaliseOnFocusLoss();
  // Connected only after Initialise, so checking the box there does not reach the slot and
  // Initialise calls EnableInitVector itself.
  connect(m_ui->cbcMode, &QCheckBox::toggled, this, &CEncryptionDES::EnableInitVector);
}

CEncryptionDES::~CEncryptionDES() = default;

void CEncryptionDES::Initialise() {
  LimitEditText(*m_ui->ivBox, kInitVectorLength);
  LimitEditText(*m_ui->keyBox, kKeyLength);
  LimitEditText(*m_ui->dataBox, kDataLength);
  m_ui->ivBox->setEditText(QString::fromLatin1(destool::kZeroBlock));
  // The preset is only offered in the list; the next line replaces the text shown in the box.
  m_ui->keyBox->addItem(QString::fromLatin1(destool::kPresetKey));
  m_ui->keyBox->setEditText(QString::fromLatin1(destool::kZeroBlock));
  m_ui->dataBox->setEditText(QString::fromLatin1(destool::kZeroBlock));
  m_ui->cbcMode->setChecked(true);
  m_ui->desfireMode->setChecked(false);
  m_ui->encryptionMode->addItems({kEncryption, kDecryption});
  m_ui->encryptionMode->setCurrentIndex(0);
  EnableInitVector();
  NormaliseKey();
}

void CEncryptionDES::NormaliseOnFocusLoss() {
  WhenFocusLeaves(m_ui->ivBox, [this] { NormaliseInitVector(); });
  WhenFocusLeaves(m_ui->dataBox, [this] { NormaliseData(); });
  WhenFocusLeaves(m_ui->keyBox, [this] { NormaliseKey(); });
}

void CEncryptionDES::NormaliseInitVector() { Normalise(*m_ui->ivBox, destool::NormaliseInitVector); }

void CEncryptionDES::NormaliseData() { Normalise(*m_ui->dataBox, destool::NormaliseData); }

void CEncryptionDES::NormaliseKey() {
  Normalise(*m_ui->keyBox, destool::NormaliseKey);
  // The box is read again here so that the labels describe the normalised key.
  const destool::StrengthLabels labels = destool::KeyStrengthLabels(Latin1(m_ui->keyBox->currentText()));
  m_ui->strengthLeft->setText(QString::fromStdString(labels.left));
  m_ui->strengthRight->setText(QString::fromStdString(labels.right));
}

// Without CBC the box is only greyed: its text stays, and Run still normalises it, stores it and
// passes it on.
void CEncryptionDES::EnableInitVector() { m_ui->ivBox->setEnabled(m_ui->cbcMode->isChecked()); }

QString CEncryptionDES::Run() {
  // A field that still has the focus has not been normalised yet.
  NormaliseInitVector();
  NormaliseData();
  NormaliseKey();
  // The values are copied before the histories change, since removing and inserting items can
  // alter a box's current text.
  const QString key = m_ui->keyBox->currentText();
  const QString data = m_ui->dataBox->currentText();
  const QString iv = m_ui->ivBox->currentText();
  InsertIntoHistory(*m_ui->keyBox, key);
  InsertIntoHistory(*m_ui->dataBox, data);
  InsertIntoHistory(*m_ui->ivBox, iv);
  // The third option means decryption.
  const destool::Options options{m_ui->cbcMode->isChecked(), m_ui->desfireMode->isChecked(),
                                 m_ui->encryptionMode->currentText() != kEncryption};
  return QString::fromStdString(destool::Run(options, Latin1(key), Latin1(data), Latin1(iv)));
}
