// IDispatch, late binding by name: a caller finds a member's dispatch id
// with GetIDsOfNames and calls it with Invoke, passing its arguments as
// VARIANTs. Also the minimal type information a dispatch interface can
// describe itself with.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "quillon/com/unknown.h"
#include "quillon/com/variant.h"

inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;

inline constexpr uint16_t DISPATCH_METHOD = 0x1;
inline constexpr uint16_t DISPATCH_PROPERTYGET = 0x2;
inline constexpr uint16_t DISPATCH_PROPERTYPUT = 0x4;

// Arguments in reverse order, as in COM: rgvarg[cArgs - 1] is the first.
// A property put names its value with DISPID_PROPERTYPUT.
struct DISPPARAMS {
  VARIANT* rgvarg = nullptr;
  DISPID* rgdispidNamedArgs = nullptr;
  uint32_t cArgs = 0;
  uint32_t cNamedArgs = 0;
};

struct EXCEPINFO {
  std::string source;
  std::string description;
  HRESULT scode = S_OK;
};

// What kind of type a type description is.
enum class TypeKind { kDispatch, kCoclass };

struct TYPEATTR {
  GUID guid;
  TypeKind kind = TypeKind::kDispatch;
  uint16_t functionCount = 0;
  uint16_t majorVersion = 1;
  uint16_t minorVersion = 0;
};

// One member of a dispatch interface as the type information lists it.
struct FUNCDESC {
  MEMBERID memid = DISPID_UNKNOWN;
  uint16_t invokeKind = DISPATCH_METHOD;
  std::vector<std::string> paramNames;
  std::vector<VARTYPE> paramTypes;
  VARTYPE resultType = VT_EMPTY;
};

struct ITypeInfo : IUnknown {
  virtual HRESULT GetTypeAttr(TYPEATTR* attributes) = 0;
  virtual HRESULT GetFuncDesc(uint32_t index, FUNCDESC* description) = 0;
  // MEMBERID DISPID_UNKNOWN documents the type itself.
  virtual HRESULT GetDocumentation(MEMBERID memid, std::string* name, std::string* helpString) = 0;

 protected:
  ~ITypeInfo() = default;
};

struct IDispatch : IUnknown {
  virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;
  virtual HRESULT GetTypeInfo(uint32_t index, LCID locale, ITypeInfo** typeInfo) = 0;
  // Names are matched without regard to case. Unknown names get
  // DISPID_UNKNOWN and the result DISP_E_UNKNOWNNAME.
  virtual HRESULT GetIDsOfNames(const IID& riid, const char* const* names, uint32_t count, LCID locale,
                                DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID id, const IID& riid, LCID locale, uint16_t flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* exception, uint32_t* argumentError) = 0;

 protected:
  ~IDispatch() = default;
};

// Offered by objects that fire events: the type information of their
// event interface, so that a host can name the events it receives by
// dispatch id.
struct IProvideEventTypeInfo : IUnknown {
  virtual HRESULT GetEventTypeInfo(ITypeInfo** typeInfo) = 0;

 protected:
  ~IProvideEventTypeInfo() = default;
};

// Calls a member by name: finds its dispatch id and invokes it with the
// arguments in their natural order (first argument first).
HRESULT InvokeByName(IDispatch* object, const char* name, uint16_t flags, std::span<const VARIANT> arguments,
                     VARIANT* result);
