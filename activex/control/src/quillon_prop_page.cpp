/*
 * Counts each live page in the module lock, which keeps DllCanUnloadNow at S_FALSE, and offers
 * only IUnknown.
 */
#include "quillon_prop_page.h"

#include "quillon/com/module_lock.h"

namespace quillon {

CQuillonPropPage::CQuillonPropPage() { ModuleLock::Lock(); }

CQuillonPropPage::~CQuillonPropPage() { ModuleLock::Unlock(); }

HRESULT CQuillonPropPage::QueryInterface(const IID& iid, void** object) {
  return QueryOffered(iid, object, {{IID_IUnknown, this}});
}

}  // namespace quillon
