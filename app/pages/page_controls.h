// Small operations on page controls that several pages share.
#pragma once

class QComboBox;
class QLineEdit;

// Selects the list's first entry and shows its text in the edit part; an
// empty list leaves the edit part empty.
void SelectFirstItem(QComboBox& list);

// Length limit of the edit part of an editable combo box.
void LimitEditText(QComboBox& list, int maxLength);

// Widens a field so that the given number of hexadecimal digits shows whole
// in the current font, frame and margins included.
void FitHexDigits(QLineEdit& field, int digits);
