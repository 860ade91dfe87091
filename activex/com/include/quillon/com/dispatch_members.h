// Table-driven IDispatch: an object lists its members (name, dispatch id,
// kind, parameter types, result type) as data, and these functions do the
// name lookup and the argument checks and conversions of Invoke, so that
// the object only runs members with arguments of the declared types.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "quillon/com/dispatch.h"

enum class MemberKind { kMethod, kProperty };

struct DispatchMember {
  std::string_view name;
  DISPID id;
  MemberKind kind;
  std::span<const VARTYPE> params;  // methods; a property has its type in `type`
  VARTYPE type;                     // a method's result (VT_EMPTY: none), a property's value
};

// GetIDsOfNames over a member table (names compared without regard to case).
HRESULT FindMemberIds(std::span<const DispatchMember> members, const char* const* names, uint32_t count,
                      DISPID* ids);

const DispatchMember* FindMember(std::span<const DispatchMember> members, DISPID id);

// A checked call: the member, how it is called, its arguments converted to
// the declared types in their natural order.
struct MemberCall {
  const DispatchMember* member = nullptr;
  bool propertyPut = false;
  std::vector<VARIANT> arguments;
};

// Checks an Invoke against the table: DISP_E_MEMBERNOTFOUND for an unknown
// id or a call kind the member does not have, DISP_E_NONAMEDARGS for named
// arguments other than a property put's value, DISP_E_BADPARAMCOUNT for a
// wrong number of arguments, and the conversion's result (with
// `argumentError` set to the argument's position in rgvarg) for an argument
// that does not convert to its declared type.
HRESULT PrepareMemberCall(std::span<const DispatchMember> members, DISPID id, uint16_t flags,
                          const DISPPARAMS* params, MemberCall& call, uint32_t* argumentError);
