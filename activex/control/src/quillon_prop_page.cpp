#include "quillon_prop_page.h"

#include "quillon/com/module_lock.h"

namespace quillon {

CQuillonPropPage::CQuillonPropPage() { ModuleLock::Lock(); }

CQuillonPropPage::~CQuillonPropPage() { ModuleLock::Unlock(); }

HRESULT CQuillonPropPage::QueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown) {
    *object = this;
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CQuillonPropPage::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

}  // namespace quillon
