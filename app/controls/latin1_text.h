// The program's texts are single-byte texts of the system code page: the
// reader library, the settings file and the macro file take them so. These
// convert between them and Qt's strings.
#pragma once

#include <QString>

#include <string>
#include <string_view>

inline std::string Latin1(const QString& text) { return text.toLatin1().toStdString(); }

inline QString FromLatin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
