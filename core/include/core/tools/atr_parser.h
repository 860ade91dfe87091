// The ATR parser: decodes an Answer To Reset after ISO/IEC 7816-3 into result
// lines that the desktop program's ATR Parser window and tagwright-cli show
// alike. Each line carries its kind, which gives its colour (and, for
// headings, bold type) in the window.
//
// The parser reads only the bytes it was given: any byte string of any
// length is decoded without reading past its end, and every problem is a
// line of the result.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace atr {

enum class LineKind : uint8_t {
  kDecoded,  // black: decoded bytes and empty lines
  kEcho,     // grey: the ATR as typed, without blanks
  kError,    // red: errors, and historical bytes that the data cut short
  kHeading,  // green and bold
};

struct ResultLine {
  std::string text;  // UTF-8; fields separated by tabs
  LineKind kind = LineKind::kDecoded;

  friend bool operator==(const ResultLine&, const ResultLine&) = default;
};

using Result = std::vector<ResultLine>;

// The bytes of the ATR field's text: blanks removed, then one byte per pair
// of hexadecimal digits from the left; an odd last digit is ignored.
std::string AtrBytes(std::string_view fieldText);

// Parses the ATR field's text (hexadecimal digits and blanks).
Result ParseAtr(std::string_view fieldText);

// Whether the result holds an error line: a red line saying "ERROR".
bool HasError(const Result& result);

}  // namespace atr
