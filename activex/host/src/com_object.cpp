/*
 * Lets a script reach a component's members by name. The prelude's Proxy first asks memberKind how
 * a name behaves, then reads it with get or returns a function that ends in call; assignments go
 * straight to put. These three convert script values to VARIANTs, invoke through IDispatch and
 * turn a failed HRESULT into a script error. The object owns one reference to the component and
 * gives it up in the destructor.
 */
#include "com_object.h"

#include <QJSEngine>

#include <array>
#include <vector>

#include "variant_conversion.h"

namespace {

struct HresultMessage {
  HRESULT hr;
  const char* text;
};

constexpr std::array<HresultMessage, 11> kHresultTexts{{
    {DISP_E_UNKNOWNNAME, "Object doesn't support this property or method"},
    {DISP_E_MEMBERNOTFOUND, "Member not found"},
    {DISP_E_BADPARAMCOUNT, "Wrong number of arguments"},
    {DISP_E_TYPEMISMATCH, "Type mismatch"},
    {DISP_E_OVERFLOW, "Overflow"},
    {DISP_E_PARAMNOTOPTIONAL, "Argument not optional"},
    {DISP_E_NONAMEDARGS, "Named arguments not supported"},
    {CO_E_CLASSSTRING, "Invalid class string"},
    {REGDB_E_CLASSNOTREG, "Class not registered"},
    {CO_E_DLLNOTFOUND, "The component library cannot be loaded"},
    {E_NOINTERFACE, "No such interface supported"},
}};

}  // namespace

// A code missing from the table keeps the general text "Error"; the code's own text follows in
// parentheses either way, as in "Overflow (...)" for DISP_E_OVERFLOW.
QString DescribeHresult(HRESULT hr) {
  QString text = QStringLiteral("Error");
  for (const HresultMessage& entry : kHresultTexts) {
    if (entry.hr == hr) text = QString::fromLatin1(entry.text);
  }
  return QStringLiteral("%1 (%2)").arg(text, QString::fromStdString(HresultText(hr)));
}

ComObject::ComObject(QJSEngine& engine, IDispatch* dispatch) : engine_(engine), dispatch_(dispatch) {}

// The site is taken away before the reference is dropped, so the component can let go of the
// host's services while it is still alive. Components without IObjectWithSite are just released.
ComObject::~ComObject() {
  IObjectWithSite* withSite = nullptr;
  if (SUCCEEDED(dispatch_->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&withSite)))) {
    withSite->SetSite(nullptr);
    withSite->Release();
  }
  dispatch_->Release();
}

// throwError only marks the exception as pending in the engine and the C++ code runs on, so
// callers must return right after it.
void ComObject::ThrowFailure(const QString& name, HRESULT hr) {
  engine_.throwError(QJSValue::GenericError, QStringLiteral("%1: %2").arg(name, DescribeHresult(hr)));
}

QString ComObject::memberKind(const QString& name) {
  const std::string text = name.toStdString();
  const char* names[] = {text.c_str()};
  DISPID id = DISPID_UNKNOWN;
  if (const HRESULT hr = dispatch_->GetIDsOfNames(IID_NULL, names, 1, kLocaleEnglishUs, &id); FAILED(hr)) {
    return QStringLiteral("!%1: %2").arg(name, DescribeHresult(hr));
  }
  const QString method = QStringLiteral("method");
  ITypeInfo* typeInfo = nullptr;
  // Without type information there is no telling a property from a method, and "method" makes the
  // Proxy return a callable function.
  if (FAILED(dispatch_->GetTypeInfo(0, kLocaleEnglishUs, &typeInfo))) return method;
  bool property = false;
  TYPEATTR attributes;
  typeInfo->GetTypeAttr(&attributes);
  for (uint32_t i = 0; i < attributes.functionCount; ++i) {
    FUNCDESC description;
    // CommPort is found here with its get flag and becomes a property. getStatus resolves by name
    // but has no entry in the type information, so it stays a method and `q.getStatus()` works.
    if (SUCCEEDED(typeInfo->GetFuncDesc(i, &description)) && description.memid == id) {
      property = (description.invokeKind & DISPATCH_PROPERTYGET) != 0;
    }
  }
  typeInfo->Release();
  return property ? QStringLiteral("property") : method;
}

QJSValue ComObject::get(const QString& name) {
  VARIANT result;
  const HRESULT hr = InvokeByName(dispatch_, name.toStdString().c_str(), DISPATCH_PROPERTYGET, {}, &result);
  if (FAILED(hr)) {
    ThrowFailure(name, hr);
    return {};
  }
  return ScriptFromVariant(engine_, result);
}

void ComObject::put(const QString& name, const QJSValue& value) {
  const std::array<VARIANT, 1> arguments{VariantFromScript(value)};
  const HRESULT hr = InvokeByName(dispatch_, name.toStdString().c_str(), DISPATCH_PROPERTYPUT, arguments, nullptr);
  if (FAILED(hr)) ThrowFailure(name, hr);
}

QJSValue ComObject::call(const QString& name, const QJSValue& arguments) {
  std::vector<VARIANT> values;
  // An argument list without a length converts to 0 and gives a call without arguments.
  const int count = arguments.property(QStringLiteral("length")).toInt();
  for (int i = 0; i < count; ++i) values.push_back(VariantFromScript(arguments.property(static_cast<quint32>(i))));
  VARIANT result;
  // The call syntax does not show whether the member is a method or a property with a getter, so
  // both flags are offered and the component picks.
  const HRESULT hr = InvokeByName(dispatch_, name.toStdString().c_str(), DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                                  values, &result);
  if (FAILED(hr)) {
    ThrowFailure(name, hr);
    return {};
  }
  return ScriptFromVariant(engine_, result);
}
