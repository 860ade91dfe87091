/*
 * Calls a member of a dispatch object by its name: it asks the object for the id, then invokes
 * that id with the arguments in reverse order, as DISPPARAMS expects them.
 */
#include "quillon/com/dispatch.h"

#include <vector>

HRESULT InvokeByName(IDispatch* object, const char* name, uint16_t flags, std::span<const VARIANT> arguments,
                     VARIANT* result) {
  if (object == nullptr || name == nullptr) return E_POINTER;
  DISPID id = DISPID_UNKNOWN;
  const HRESULT found = object->GetIDsOfNames(IID_NULL, &name, 1, kLocaleEnglishUs, &id);
  if (FAILED(found)) return found;
  std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params;
  params.rgvarg = reversed.data();
  params.cArgs = static_cast<uint32_t>(reversed.size());
  // By IDispatch convention the new value of a property travels as an argument named
  // DISPID_PROPERTYPUT.
  if ((flags & DISPATCH_PROPERTYPUT) != 0) {
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
  }
  uint32_t argumentError = 0;
  return object->Invoke(id, IID_NULL, kLocaleEnglishUs, flags, &params, result, nullptr, &argumentError);
}
