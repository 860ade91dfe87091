/*
 * Answers QueryInterface from a list of offered interfaces and adds a reference to the pointer it
 * hands out.
 */
#include "quillon/com/reference_counted.h"

HRESULT QueryOffered(const IID& iid, void** object, std::initializer_list<OfferedInterface> offered) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // IUnknown gets the first entry, so an object's list must keep the same first entry for its
  // identity to stay stable.
  const bool wantsIdentity = iid == IID_IUnknown;
  for (const OfferedInterface& entry : offered) {
    if (entry.iid == iid || wantsIdentity) {
      entry.pointer->AddRef();
      *object = entry.pointer;
      return S_OK;
    }
  }
  return E_NOINTERFACE;
}
