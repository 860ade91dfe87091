// Small operations on page controls that several pages share.
#pragma once

#include <string>

#include "controls/latin1_text.h"

class QComboBox;
class QLineEdit;
class QString;

// Selects the list's first entry and shows its text in the edit part; an
// empty list leaves the edit part empty.
void SelectFirstItem(QComboBox& list);

// Length limit of the edit part of an editable combo box.
void LimitEditText(QComboBox& list, int maxLength);

// Widens a field so that the given number of hexadecimal digits shows whole
// in the current font, frame and margins included.
void FitHexDigits(QLineEdit& field, int digits);

// Fixed-width hexadecimal fields on losing the focus: padded on the left
// with '0' to `width` characters; the text is replaced only when it changes.
void PadField(QLineEdit& field, int width);
// The same, but an empty field stays empty.
void PadFieldUnlessEmpty(QLineEdit& field, int width);
// A Mifare key field: padded to 12 characters unless it is taken as typed.
void PadKeyField(QLineEdit& field);
