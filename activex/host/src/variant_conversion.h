// Values between JavaScript and VARIANTs.
#pragma once

#include <QJSValue>

#include "quillon/com/variant.h"

class QJSEngine;

// Booleans as VT_BOOL, whole numbers in the 32-bit range as VT_I4, other
// numbers as VT_R8, strings as VT_BSTR, null as VT_NULL, undefined as
// VT_EMPTY; anything else as its text.
VARIANT VariantFromScript(const QJSValue& value);
QJSValue ScriptFromVariant(QJSEngine& engine, const VARIANT& value);
