// Small operations on page controls that several pages share.
#pragma once

class QComboBox;

// Selects the list's first entry and shows its text in the edit part; an
// empty list leaves the edit part empty.
void SelectFirstItem(QComboBox& list);

// Length limit of the edit part of an editable combo box.
void LimitEditText(QComboBox& list, int maxLength);
