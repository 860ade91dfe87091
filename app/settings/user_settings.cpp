/*
 * Locates the program's INI file and keeps window geometry in it. Saving and restoring build the
 * same key from the window's name, so both calls must pass the same one.
 */
#include "settings/user_settings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

namespace usersettings {

namespace {

QString GeometryKey(const QString& name) { return QStringLiteral("Windows/") + name; }

}  // namespace

QString FilePath() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
      .filePath(QStringLiteral("tagwright/tagwright.conf"));
}

void SaveGeometry(const QWidget& window, const QString& name) {
  // The temporary QSettings writes its change out when it is destroyed at the end of the
  // statement.
  QSettings(FilePath(), QSettings::IniFormat).setValue(GeometryKey(name), window.saveGeometry());
}

bool RestoreGeometry(QWidget& window, const QString& name) {
  const QByteArray geometry = QSettings(FilePath(), QSettings::IniFormat).value(GeometryKey(name)).toByteArray();
  // Also false when Qt rejects the stored bytes.
  return !geometry.isEmpty() && window.restoreGeometry(geometry);
}

}  // namespace usersettings
