// Type information as data: what a component's type library holds (its
// interfaces and classes with their members and help strings), and the
// ITypeInfo object that serves one description to a caller.
#pragma once

#include <span>
#include <string_view>

#include "quillon/com/dispatch.h"

struct ParamDescription {
  std::string_view name;
  VARTYPE type;
};

struct MemberDescription {
  std::string_view name;
  MEMBERID id;
  uint16_t invokeKind;  // DISPATCH_METHOD, or DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT
  std::span<const ParamDescription> params;
  VARTYPE result;
  std::string_view helpString;
};

struct TypeDescription {
  std::string_view name;
  GUID guid;
  TypeKind kind;
  std::string_view helpString;
  std::span<const MemberDescription> members;
};

struct TypeLibraryDescription {
  std::string_view name;
  GUID guid;
  uint16_t majorVersion;
  uint16_t minorVersion;
  LCID locale;
  std::string_view helpFile;
  std::string_view helpString;
  std::span<const TypeDescription> types;
};

const TypeDescription* FindType(const TypeLibraryDescription& library, const GUID& guid);

// A new ITypeInfo (one reference) for a description that outlives it.
ITypeInfo* CreateTypeInfo(const TypeDescription& description, uint16_t majorVersion, uint16_t minorVersion);
