// The control's property page. It exchanges no properties (the control has
// none that persist), so it is an object that only answers IUnknown; it is
// registered so that hosts that list a control's pages find it.
#pragma once

#include "quillon/com/unknown.h"

namespace quillon {

inline constexpr const char* kPropPageCaption = "Allgemein";

class CQuillonPropPage final : public IUnknown {
 public:
  CQuillonPropPage();
  ~CQuillonPropPage();
  CQuillonPropPage(const CQuillonPropPage&) = delete;
  CQuillonPropPage& operator=(const CQuillonPropPage&) = delete;

  HRESULT QueryInterface(const IID& iid, void** object) override;
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override;

 private:
  ULONG references_ = 1;
};

}  // namespace quillon
