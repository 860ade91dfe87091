/*
 * Appends log text and a time-stamped closing line to a file, building the whole block in memory
 * so that one write's byte count decides the result.
 */
#include "terminal/log_view_file.h"

#include <QFile>

bool AppendLogView(const std::string& path, const QString& logText, const QDateTime& now) {
  QFile file(QString::fromLocal8Bit(path.c_str()));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
  QByteArray text;
  if (!logText.isEmpty()) {
    for (const QString& line : logText.split(QLatin1Char('\n'))) text += line.toLatin1() + "\r\n";
  }
  text += now.toString(QStringLiteral("'*** 'dd.MM.yyyy hh:mm:ss' LogView ***'")).toLatin1() + "\r\n\r\n";
  return file.write(text) == text.size();
}
