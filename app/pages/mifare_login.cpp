#include "pages/mifare_login.h"

#include <QLineEdit>

#include "core/hex/hex_convert.h"

namespace {

// A key field holding exactly this sends a carriage return: the login then
// uses the key stored in the reader.
const QString kStoredKeyMark = QStringLiteral("<CR>");
constexpr char kCarriageReturn = '\r';

constexpr int kKeyFieldWidth = 12;
// Keys of this length are taken as typed, never padded.
constexpr int kUnpaddedKeyLength = 8;

std::string Latin1(const QString& text) { return text.toLatin1().toStdString(); }

}  // namespace

std::string MifareLoginData(const QString& sector, const QString& keyType, const QString& key, bool binary) {
  std::string data = EncodeByteField(Latin1(sector), binary);
  if (!keyType.isEmpty()) data += EncodeByteField(Latin1(keyType), binary);
  if (key == kStoredKeyMark) {
    data += kCarriageReturn;
  } else {
    data += EncodeField(Latin1(key), binary);
  }
  return data;
}

void PadFieldTo(QLineEdit& field, int width) {
  const QString padded =
      QString::fromStdString(PadLeftWithZeros(Latin1(field.text()), static_cast<std::size_t>(width)));
  if (padded != field.text()) field.setText(padded);
}

void PadFieldUnlessEmpty(QLineEdit& field, int width) {
  if (!field.text().isEmpty()) PadFieldTo(field, width);
}

void PadLoginKey(QLineEdit& field) {
  const QString key = field.text();
  if (key.isEmpty() || key == kStoredKeyMark || key.size() == kUnpaddedKeyLength) return;
  PadFieldTo(field, kKeyFieldWidth);
}
