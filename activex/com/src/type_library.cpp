/*
 * Presents static type descriptions through ITypeInfo. FindType picks a description out of a
 * library by GUID, and CreateTypeInfo wraps it in a reference-counted object that answers queries
 * by reading that description. Nothing is copied at creation, so the description must outlive the
 * type info.
 */
#include "quillon/com/type_library.h"

#include <algorithm>

#include "quillon/com/reference_counted.h"

namespace {

class TypeInfo final : public ReferenceCounted<ITypeInfo> {
 public:
  TypeInfo(const TypeDescription& description, uint16_t majorVersion, uint16_t minorVersion)
      : description_(description), majorVersion_(majorVersion), minorVersion_(minorVersion) {}

  HRESULT QueryInterface(const IID& iid, void** object) override {
    return QueryOffered(iid, object, {{IID_ITypeInfo, this}});
  }

  HRESULT GetTypeAttr(TYPEATTR* attributes) override {
    if (attributes == nullptr) return E_POINTER;
    attributes->guid = description_.guid;
    attributes->kind = description_.kind;
    attributes->functionCount = static_cast<uint16_t>(description_.members.size());
    attributes->majorVersion = majorVersion_;
    attributes->minorVersion = minorVersion_;
    return S_OK;
  }

  HRESULT GetFuncDesc(uint32_t index, FUNCDESC* description) override {
    if (description == nullptr) return E_POINTER;
    // Valid indexes run from 0 to functionCount - 1; a type without members rejects index 0 as
    // well.
    if (index >= description_.members.size()) return TYPE_E_ELEMENTNOTFOUND;
    const MemberDescription& member = description_.members[index];
    description->memid = member.id;
    description->invokeKind = member.invokeKind;
    // A caller may reuse one FUNCDESC for several indexes, so the parameters of the previous
    // member are dropped before new ones are appended.
    description->paramNames.clear();
    description->paramTypes.clear();
    for (const ParamDescription& param : member.params) {
      description->paramNames.emplace_back(param.name);
      description->paramTypes.push_back(param.type);
    }
    description->resultType = member.result;
    return S_OK;
  }

  HRESULT GetDocumentation(MEMBERID memid, std::string* name, std::string* helpString) override {
    std::string_view foundName = description_.name;
    std::string_view foundHelp = description_.helpString;
    // DISPID_UNKNOWN asks for the texts of the type itself; other ids must belong to a member.
    if (memid != DISPID_UNKNOWN) {
      const auto member = std::find_if(description_.members.begin(), description_.members.end(),
                                       [memid](const MemberDescription& m) { return m.id == memid; });
      if (member == description_.members.end()) return TYPE_E_ELEMENTNOTFOUND;
      foundName = member->name;
      foundHelp = member->helpString;
    }
    // Either output may be null when the caller does not want it, and neither is touched if the
    // lookup failed.
    if (name) name->assign(foundName);
    if (helpString) helpString->assign(foundHelp);
    return S_OK;
  }

 private:
  const TypeDescription& description_;
  uint16_t majorVersion_;
  uint16_t minorVersion_;
};

}  // namespace

// The result points into the library's own list and is null when no type has the GUID.
const TypeDescription* FindType(const TypeLibraryDescription& library, const GUID& guid) {
  const auto found = std::find_if(library.types.begin(), library.types.end(),
                                  [&guid](const TypeDescription& type) { return type.guid == guid; });
  return found == library.types.end() ? nullptr : &*found;
}

ITypeInfo* CreateTypeInfo(const TypeDescription& description, uint16_t majorVersion, uint16_t minorVersion) {
  return new TypeInfo(description, majorVersion, minorVersion);
}
