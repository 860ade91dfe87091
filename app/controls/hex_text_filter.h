// The clean-up of a hexadecimal field after a paste or an edit.
#pragma once

#include <QString>

struct FilteredHexText {
  QString text;
  int caret = 0;
  bool changed = false;  // the text lost characters or changed case
};

// Keeps only '0'-'9' and 'A'-'F' (lower-case letters are taken in upper
// case, as the field shows them), and blanks with `keepBlanks`. For every
// character removed the caret moves one place to the left, never below 0.
FilteredHexText FilterHexText(const QString& text, int caret, bool keepBlanks = false);
