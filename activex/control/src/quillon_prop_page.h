// The control's property page. It exchanges no properties (the control has
// none that persist), so it is an object that only answers IUnknown; it is
// registered so that hosts that list a control's pages find it.
#pragma once

#include "quillon/com/reference_counted.h"

namespace quillon {

inline constexpr const char* kPropPageCaption = "Allgemein";

class CQuillonPropPage final : public ReferenceCounted<IUnknown> {
 public:
  CQuillonPropPage();
  ~CQuillonPropPage();

  HRESULT QueryInterface(const IID& iid, void** object) override;
};

}  // namespace quillon
