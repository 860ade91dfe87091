/*
 * Builds the cleaned text in one pass over an upper-case copy, counting what it drops to correct
 * the caret.
 */
#include "controls/hex_text_filter.h"

#include <algorithm>

namespace {

bool IsUpperHexDigit(QChar c) {
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

}  // namespace

FilteredHexText FilterHexText(const QString& text, int caret, bool keepBlanks) {
  FilteredHexText result;
  const QString upper = text.toUpper();
  int removed = 0;
  for (QChar c : upper) {
    if (IsUpperHexDigit(c) || (keepBlanks && c == QLatin1Char(' '))) {
      result.text += c;
    } else {
      ++removed;
    }
  }
  // Removals behind the caret count as well: "1g2" with caret 2 gives "12" and caret 1.
  result.caret = std::max(caret - removed, 0);
  // Compared with the original text, so "ab" counts as changed although nothing was removed.
  result.changed = result.text != text;
  return result;
}
