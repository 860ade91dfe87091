// The IUnknown half of the component layer's objects: one reference count
// for all the interfaces an object implements, and QueryInterface answered
// from the list of interfaces the object offers.
#pragma once

#include <initializer_list>

#include "quillon/com/unknown.h"

// An interface an object answers for, with the object's pointer for it.
struct OfferedInterface {
  const IID& iid;
  IUnknown* pointer;
};

// Hands out the pointer of the offered interface that `iid` names, with a
// new reference. The first offered interface also answers for IUnknown, so
// every request for IUnknown gives the same pointer, as identity requires.
HRESULT QueryOffered(const IID& iid, void** object, std::initializer_list<OfferedInterface> offered);

// The base of an object implementing `Interfaces`: it starts with the
// creator's reference, and the last Release deletes it. Its AddRef and
// Release serve every one of its interfaces.
template <typename... Interfaces>
class ReferenceCounted : public Interfaces... {
 public:
  ReferenceCounted(const ReferenceCounted&) = delete;
  ReferenceCounted& operator=(const ReferenceCounted&) = delete;

  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ReferenceCounted() = default;
  virtual ~ReferenceCounted() = default;

 private:
  ULONG references_ = 1;
};
