/*
 * Reads card keys from the user's configuration file and cleans them before the pages see them.
 * Both public functions go through UserValue, which opens the file anew on each call and seeds a
 * missing entry, then IsCardKey filters what the user may have typed.
 */
#include "settings/card_key_settings.h"

#include <QRegularExpression>
#include <QSettings>
#include <array>

#include "settings/user_settings.h"

namespace cardkeys {
namespace {

constexpr std::array<const char*, 3> kFactoryKeyList = {"3C5E7D19B2F4", "6D2E8F47C0A3", "7A93D1E6520C"};
constexpr const char* kFactoryWiegandKey = "7A93D1E6520C";

constexpr const char* kKeyListEntry = "CardKeys/KeyList";
constexpr const char* kWiegandKeyEntry = "CardKeys/WiegandKey";

// One to twelve digits pass, so "A0" is a key and an empty string is not; short keys are not
// padded.
bool IsCardKey(const QString& text) {
  static const QRegularExpression kCardKey(QStringLiteral("^[0-9A-Fa-f]{1,12}$"));
  return kCardKey.match(text).hasMatch();
}

// The entry's value, written with the factory value first when missing.
QVariant UserValue(const char* entry, const QVariant& factory) {
  QSettings settings(usersettings::FilePath(), QSettings::IniFormat);
  // An entry that exists but is empty counts as present and is not overwritten.
  if (!settings.contains(QLatin1String(entry))) settings.setValue(QLatin1String(entry), factory);
  return settings.value(QLatin1String(entry), factory);
}

}  // namespace

QStringList KeyListItems() {
  QStringList factory;
  for (const char* key : kFactoryKeyList) factory << QLatin1String(key);
  QStringList keys;
  for (const QString& key : UserValue(kKeyListEntry, factory).toStringList()) {
    // Trimming comes before the test because a blank would fail it: " a0b1 " becomes "A0B1". Order
    // and duplicates are kept.
    if (IsCardKey(key.trimmed())) keys << key.trimmed().toUpper();
  }
  return keys;
}

QString WiegandKey() {
  const QString key = UserValue(kWiegandKeyEntry, QLatin1String(kFactoryWiegandKey)).toString().trimmed();
  return IsCardKey(key) ? key.toUpper() : QString();
}

}  // namespace cardkeys
