/*
 * Describes the control's dispatch interface, its event interface and its class in constant tables
 * that build on one another: parameters, members, types, library. QuillonTypeLibrary returns the
 * single instance, which has static storage, so callers may keep the reference while the library
 * is loaded. Registration takes its GUIDs, names and version from here.
 */
#include "quillon_type_library.h"

#include <array>

#include "quillon/quillon.h"

namespace quillon {

namespace {

constexpr std::array<ParamDescription, 1> kSetReaderActiveParams{{{"IsActive", VT_I4}}};
constexpr std::array<ParamDescription, 2> kExecCommandParams{{{"TheCommand", VT_BSTR}, {"TheData", VT_BSTR}}};
constexpr std::array<ParamDescription, 2> kOnStatusChangeParams{{{"TheStatus", VT_BSTR}, {"TheMessage", VT_BSTR}}};

// isActive and getStatus answer by name but are not described here.
constexpr std::array<MemberDescription, 3> kDispatchMembers{{
    {"CommPort", kDispidCommPort, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT, {}, VT_UI2, "property CommPort"},
    {"setReaderActive", kDispidSetReaderActive, DISPATCH_METHOD, kSetReaderActiveParams, VT_EMPTY,
     "method setReaderActive"},
    {"execCommand", kDispidExecCommand, DISPATCH_METHOD, kExecCommandParams, VT_EMPTY, "method execCommand"},
}};

// The host's event sink turns the DISPID into this name and puts the script's prefix before it, so
// renaming the event renames the handler that scripts must define.
constexpr std::array<MemberDescription, 1> kEventMembers{{
    {"OnStatusChange", kDispidOnStatusChange, DISPATCH_METHOD, kOnStatusChangeParams, VT_EMPTY, ""},
}};

constexpr std::array<TypeDescription, 3> kTypes{{
    {"_DQuillon", DIID__DQuillon, TypeKind::kDispatch, "Dispatchschnittstelle f\u00fcr Quillon Control",
     kDispatchMembers},
    {"_DQuillonEvents", DIID__DQuillonEvents, TypeKind::kDispatch,
     "Ereignisschnittstelle f\u00fcr Quillon Control", kEventMembers},
    {"Quillon", CLSID_Quillon, TypeKind::kCoclass, "Quillon Control", {}},
}};

// The numbers 1 and 0 are the version: they go into the registry header and form the class's
// "1.0".
constexpr TypeLibraryDescription kLibrary{
    "QuillonLib", LIBID_QuillonLib, 1, 0, kLocaleEnglishUs, "Quillon.hlp", "Quillon-ActiveX-Steuerelementmodul",
    kTypes};

}  // namespace

const TypeLibraryDescription& QuillonTypeLibrary() { return kLibrary; }

}  // namespace quillon
