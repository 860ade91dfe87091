// The user's own settings of the program, kept between runs in
// $XDG_CONFIG_HOME/tagwright/tagwright.conf (~/.config/tagwright/tagwright.conf):
// the card keys the pages offer, the windows' places and sizes, and the
// terminal's options. Settings files (.cfg) are a separate matter: they hold
// a reader's configuration and are saved and opened on request.
#pragma once

#include <QString>

class QWidget;

namespace usersettings {

// The file, an INI file; read afresh on every use, so that a changed
// XDG_CONFIG_HOME takes effect at once.
QString FilePath();

// The window's geometry under "Windows/<name>".
void SaveGeometry(const QWidget& window, const QString& name);
// Puts the window where it was saved; false, leaving it as it is, when
// nothing was saved for it.
bool RestoreGeometry(QWidget& window, const QString& name);

}  // namespace usersettings
