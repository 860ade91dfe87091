/*
 * Converts one value at a time between QJSValue and VARIANT by testing the source's type, keeping
 * no state between calls. The two directions are not exact inverses: a script object goes out as
 * its text and comes back as a string.
 */
#include "variant_conversion.h"

#include <QJSEngine>

#include <cmath>
#include <limits>

VARIANT VariantFromScript(const QJSValue& value) {
  if (value.isBool()) return VARIANT::Bool(value.toBool());
  if (value.isNumber()) {
    const double number = value.toNumber();
    // The range test must precede the cast, since converting an out-of-range double to int32_t is
    // undefined. NaN fails the equality and infinity the range, so both become VT_R8; 3.0 becomes
    // VT_I4, 2147483648 stays a double.
    const bool whole = std::floor(number) == number && number >= std::numeric_limits<int32_t>::min() &&
                       number <= std::numeric_limits<int32_t>::max();
    return whole ? VARIANT::I4(static_cast<int32_t>(number)) : VARIANT::R8(number);
  }
  if (value.isNull()) return VARIANT::Null();
  if (value.isUndefined()) return VARIANT();
  return VARIANT::Bstr(value.toString().toStdString());
}

QJSValue ScriptFromVariant(QJSEngine&, const VARIANT& value) {
  switch (value.vt) {
    case VT_BOOL:
      return QJSValue(value.boolVal != VARIANT_FALSE);
    case VT_I2:
      return QJSValue(static_cast<int>(value.iVal));
    case VT_I4:
      return QJSValue(static_cast<int>(value.lVal));
    case VT_UI2:
      return QJSValue(static_cast<int>(value.uiVal));
    case VT_UI4:
      // Goes through double because values above 2147483647 do not fit an int.
      return QJSValue(static_cast<double>(value.ulVal));
    case VT_R8:
      return QJSValue(value.dblVal);
    case VT_BSTR:
      return QJSValue(QString::fromStdString(value.bstrVal));
    case VT_NULL:
      return QJSValue(QJSValue::NullValue);
    case VT_EMPTY:
    case VT_ERROR:
      break;
  }
  return QJSValue(QJSValue::UndefinedValue);
}
