/*
 * Builds, compares and converts VARIANT values. The factory functions set the type tag together
 * with the field that belongs to it. VariantChangeType goes through TextOf for a text target and
 * through a double for the numeric and boolean ones: NumberOf reads the source, then IntegerOf
 * rounds and checks the range. A double holds each 16-bit and 32-bit integer exactly, so this
 * detour loses nothing.
 */
#include "quillon/com/variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace {

// A variant of type `type` whose union member `Field` holds `value`.
template <auto Field, typename T>
VARIANT Holding(VARTYPE type, T value) {
  VARIANT v;
  v.vt = type;
  v.*Field = value;
  return v;
}

}  // namespace

VARIANT VARIANT::Bool(bool value) { return Holding<&VARIANT::boolVal>(VT_BOOL, value ? VARIANT_TRUE : VARIANT_FALSE); }
VARIANT VARIANT::I2(int16_t value) { return Holding<&VARIANT::iVal>(VT_I2, value); }
VARIANT VARIANT::I4(int32_t value) { return Holding<&VARIANT::lVal>(VT_I4, value); }
VARIANT VARIANT::UI2(uint16_t value) { return Holding<&VARIANT::uiVal>(VT_UI2, value); }
VARIANT VARIANT::UI4(uint32_t value) { return Holding<&VARIANT::ulVal>(VT_UI4, value); }
VARIANT VARIANT::R8(double value) { return Holding<&VARIANT::dblVal>(VT_R8, value); }

VARIANT VARIANT::Bstr(std::string_view text) {
  VARIANT v;
  v.vt = VT_BSTR;
  v.bstrVal.assign(text);
  return v;
}

VARIANT VARIANT::Null() {
  VARIANT v;
  v.vt = VT_NULL;
  return v;
}

// PrepareMemberCall recognises this value as an argument left out by the caller.
VARIANT VARIANT::Missing() { return Holding<&VARIANT::scode>(VT_ERROR, DISP_E_PARAMNOTFOUND); }

// Values of different types are unequal even if the numbers match: an I2 of 5 is not equal to an
// I4 of 5.
bool operator==(const VARIANT& a, const VARIANT& b) {
  if (a.vt != b.vt) return false;
  switch (a.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return true;
    case VT_BOOL:
      // Any nonzero boolVal counts as true, so two different nonzero values still compare equal.
      return (a.boolVal != 0) == (b.boolVal != 0);
    case VT_I2:
      return a.iVal == b.iVal;
    case VT_I4:
      return a.lVal == b.lVal;
    case VT_UI2:
      return a.uiVal == b.uiVal;
    case VT_UI4:
      return a.ulVal == b.ulVal;
    case VT_R8:
      return a.dblVal == b.dblVal;
    case VT_ERROR:
      return a.scode == b.scode;
    case VT_BSTR:
      return a.bstrVal == b.bstrVal;
  }
  return false;
}

namespace {

// A number as a double, for every numeric source type (text is parsed).
HRESULT NumberOf(const VARIANT& source, double& number) {
  switch (source.vt) {
    case VT_EMPTY:
      number = 0;
      return S_OK;
    case VT_BOOL:
      // True is -1, as in VARIANT_TRUE. Converted to I4 it gives -1, while UI2 and UI4 refuse it
      // with DISP_E_OVERFLOW.
      number = source.boolVal != 0 ? -1 : 0;
      return S_OK;
    case VT_I2:
      number = source.iVal;
      return S_OK;
    case VT_I4:
      number = source.lVal;
      return S_OK;
    case VT_UI2:
      number = source.uiVal;
      return S_OK;
    case VT_UI4:
      number = source.ulVal;
      return S_OK;
    case VT_R8:
      number = source.dblVal;
      return S_OK;
    case VT_BSTR: {
      const std::string& text = source.bstrVal;
      const char* first = text.data();
      const char* last = first + text.size();
      while (first < last && *first == ' ') ++first;
      // std::from_chars ignores the locale and does not skip spaces, hence the loop before it. The
      // text " 12 " gives 12, while "12a", an empty text and a number beyond the range of a double
      // give DISP_E_TYPEMISMATCH.
      const auto [end, error] = std::from_chars(first, last, number);
      if (error != std::errc() || end == first) return DISP_E_TYPEMISMATCH;
      for (const char* rest = end; rest < last; ++rest) {
        if (*rest != ' ') return DISP_E_TYPEMISMATCH;
      }
      return S_OK;
    }
    case VT_NULL:
    case VT_ERROR:
      break;
  }
  return DISP_E_TYPEMISMATCH;
}

// Rounds to the nearest integer (halves to even, as COM does) and checks
// the target's range.
template <typename T>
HRESULT IntegerOf(double number, T& value) {
  // NaN would pass both range comparisons below, since they are false for it, and casting it to an
  // integer is undefined.
  if (std::isnan(number)) return DISP_E_OVERFLOW;
  // Rounding comes before the range check: for I2, 32767.4 becomes 32767 and fits, while 32767.5
  // becomes 32768 and overflows. In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  const double rounded = std::nearbyint(number);
  if (rounded < static_cast<double>(std::numeric_limits<T>::min()) ||
      rounded > static_cast<double>(std::numeric_limits<T>::max())) {
    return DISP_E_OVERFLOW;
  }
  value = static_cast<T>(rounded);
  return S_OK;
}

std::string TextOf(const VARIANT& source) {
  switch (source.vt) {
    case VT_BOOL:
      return source.boolVal != 0 ? "True" : "False";
    case VT_I2:
      return std::to_string(source.iVal);
    case VT_I4:
      return std::to_string(source.lVal);
    case VT_UI2:
      return std::to_string(source.uiVal);
    case VT_UI4:
      return std::to_string(source.ulVal);
    case VT_R8: {
      char text[32];
      // Fifteen significant digits hide binary rounding noise, so 0.1 + 0.2 reads as 0.3. The
      // longest such text, with sign and exponent, fits the buffer.
      std::snprintf(text, sizeof text, "%.15g", source.dblVal);
      return text;
    }
    case VT_BSTR:
      return source.bstrVal;
    case VT_EMPTY:
    case VT_NULL:
    case VT_ERROR:
      break;
  }
  return {};
}

}  // namespace

HRESULT VariantChangeType(VARIANT& result, const VARIANT& source, VARTYPE target) {
  // A matching type is copied before the other checks, so Null converts to Null although it
  // converts to nothing else.
  if (source.vt == target) {
    result = source;
    return S_OK;
  }
  if (source.vt == VT_NULL || source.vt == VT_ERROR) return DISP_E_TYPEMISMATCH;
  if (target == VT_BSTR) {
    result = VARIANT::Bstr(TextOf(source));
    return S_OK;
  }
  double number = 0;
  // These are the texts TextOf writes for booleans, matched with exact case. Other text must be a
  // number: "0" is false, "2" is true and "yes" is a type mismatch.
  if (target == VT_BOOL && source.vt == VT_BSTR && (source.bstrVal == "True" || source.bstrVal == "False")) {
    result = VARIANT::Bool(source.bstrVal == "True");
    return S_OK;
  }
  if (const HRESULT hr = NumberOf(source, number); FAILED(hr)) return hr;
  HRESULT hr = S_OK;
  // The value is built apart from result, which therefore stays unchanged if the conversion fails.
  VARIANT converted;
  converted.vt = target;
  switch (target) {
    case VT_BOOL:
      converted.boolVal = number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case VT_I2:
      hr = IntegerOf(number, converted.iVal);
      break;
    case VT_I4:
      hr = IntegerOf(number, converted.lVal);
      break;
    case VT_UI2:
      hr = IntegerOf(number, converted.uiVal);
      break;
    case VT_UI4:
      hr = IntegerOf(number, converted.ulVal);
      break;
    case VT_R8:
      converted.dblVal = number;
      break;
    default:
      return DISP_E_BADVARTYPE;
  }
  if (FAILED(hr)) return hr;
  result = converted;
  return S_OK;
}
