// Card keys the program offers without being told: the entries of the key
// lists of the Mifare pages, and the key the Wiegand page proposes for the
// administration card. They are the user's settings, not part of the
// program: they live in $XDG_CONFIG_HOME/tagwright/tagwright.conf
// (~/.config/tagwright/tagwright.conf), group [CardKeys]. An entry that is
// missing is written there with the factory values, so the user finds it and
// can replace the keys with those of their own cards.
#pragma once

#include <QString>
#include <QStringList>

namespace cardkeys {

// "KeyList": the keys of the key lists, each up to 12 hexadecimal digits;
// entries that are not are left out.
QStringList KeyListItems();

// "WiegandKey": the key proposed for the user and administration settings
// of a Wiegand administration card; empty when the setting is not a key.
QString WiegandKey();

}  // namespace cardkeys
