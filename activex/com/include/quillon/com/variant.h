// VARIANT: the self-describing value that IDispatch passes, with the types
// the control and its hosts need. Strings (VT_BSTR) are UTF-8 texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "quillon/com/com_types.h"

enum VARTYPE : uint16_t {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_UI2 = 18,
  VT_UI4 = 19,
};

using VARIANT_BOOL = int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

class VARIANT {
 public:
  VARIANT() = default;
  static VARIANT Bool(bool value);
  static VARIANT I2(int16_t value);
  static VARIANT I4(int32_t value);
  static VARIANT UI2(uint16_t value);
  static VARIANT UI4(uint32_t value);
  static VARIANT R8(double value);
  static VARIANT Bstr(std::string_view text);
  static VARIANT Null();
  // An optional argument the caller left out.
  static VARIANT Missing();

  VARTYPE vt = VT_EMPTY;
  union {
    double dblVal = 0;
    VARIANT_BOOL boolVal;
    int16_t iVal;
    int32_t lVal;
    uint16_t uiVal;
    uint32_t ulVal;
    HRESULT scode;
  };
  std::string bstrVal;

  friend bool operator==(const VARIANT& a, const VARIANT& b);
};

// Converts `source` to type `target` as COM's VariantChangeType does for
// these types: numbers between the integer types (DISP_E_OVERFLOW when the
// value does not fit), Booleans as 0/-1, numbers from decimal text and to
// text (DISP_E_TYPEMISMATCH for text that is not a number), VT_EMPTY as 0
// or the empty text. VT_NULL and VT_ERROR convert to nothing.
HRESULT VariantChangeType(VARIANT& result, const VARIANT& source, VARTYPE target);
