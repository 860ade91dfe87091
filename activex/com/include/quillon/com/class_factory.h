// A class factory for objects of type T, which must offer a constructor
// without arguments and the IUnknown of a reference-counted object.
#pragma once

#include <new>

#include "quillon/com/reference_counted.h"
#include "quillon/com/module_lock.h"

template <typename T>
class ClassFactory final : public ReferenceCounted<IClassFactory> {
 public:
  ClassFactory() { ModuleLock::Lock(); }
  ~ClassFactory() { ModuleLock::Unlock(); }

  HRESULT QueryInterface(const IID& iid, void** object) override {
    return QueryOffered(iid, object, {{IID_IClassFactory, this}});
  }

  HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    T* instance = new (std::nothrow) T();
    if (instance == nullptr) return E_OUTOFMEMORY;
    // The instance starts with one reference; QueryInterface adds the
    // caller's, and the release below leaves only that one.
    const HRESULT hr = instance->QueryInterface(iid, object);
    instance->Release();
    return hr;
  }
  HRESULT LockServer(bool lock) override {
    if (lock) {
      ModuleLock::Lock();
    } else {
      ModuleLock::Unlock();
    }
    return S_OK;
  }
};
