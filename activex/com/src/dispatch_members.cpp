/*
 * Answers name lookups and checks calls for an IDispatch object from a table of its members.
 * FindMemberIds turns names into ids, and PrepareMemberCall later takes such an id, finds the
 * member, checks the call kind and the argument count, and converts the arguments to their
 * declared types. After it succeeds, the caller can read the argument fields directly, in declared
 * order.
 */
#include "quillon/com/dispatch_members.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  // The casts matter because std::tolower is undefined for negative values, which a plain char can
  // hold for non-ASCII bytes.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// What a call kind asks of a member: the declared types of the arguments it
// must bring.
std::optional<std::vector<VARTYPE>> ExpectedArguments(const DispatchMember& member, uint16_t flags, bool& put) {
  put = false;
  if (member.kind == MemberKind::kMethod) {
    if ((flags & DISPATCH_METHOD) == 0 && (flags & DISPATCH_PROPERTYGET) == 0) return std::nullopt;
    return std::vector<VARTYPE>(member.params.begin(), member.params.end());
  }
  // Put is tested before get, so a call that carries both flags counts as a put and must bring one
  // value of the property's type.
  if ((flags & DISPATCH_PROPERTYPUT) != 0) {
    put = true;
    return std::vector<VARTYPE>{member.type};
  }
  if ((flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) != 0) return std::vector<VARTYPE>{};
  return std::nullopt;
}

}  // namespace

HRESULT FindMemberIds(std::span<const DispatchMember> members, const char* const* names, uint32_t count,
                      DISPID* ids) {
  if (names == nullptr || ids == nullptr) return E_POINTER;
  HRESULT hr = S_OK;
  // The loop goes on after a failure so that each id slot is written: a known name followed by a
  // second one yields its id, then DISPID_UNKNOWN, with DISP_E_UNKNOWNNAME as the result.
  for (uint32_t i = 0; i < count; ++i) {
    ids[i] = DISPID_UNKNOWN;
    // Only the first name is a member; the others would be parameter names,
    // which these members do not take by name.
    if (i > 0 || names[i] == nullptr) {
      hr = DISP_E_UNKNOWNNAME;
      continue;
    }
    const auto found = std::find_if(members.begin(), members.end(),
                                    [&](const DispatchMember& member) { return SameNameIgnoringCase(member.name, names[i]); });
    if (found == members.end()) {
      hr = DISP_E_UNKNOWNNAME;
    } else {
      ids[i] = found->id;
    }
  }
  return hr;
}

const DispatchMember* FindMember(std::span<const DispatchMember> members, DISPID id) {
  const auto found =
      std::find_if(members.begin(), members.end(), [id](const DispatchMember& member) { return member.id == id; });
  return found == members.end() ? nullptr : &*found;
}

HRESULT PrepareMemberCall(std::span<const DispatchMember> members, DISPID id, uint16_t flags,
                          const DISPPARAMS* params, MemberCall& call, uint32_t* argumentError) {
  const DISPPARAMS empty;
  if (params == nullptr) params = &empty;
  if (params->cArgs > 0 && params->rgvarg == nullptr) return E_INVALIDARG;
  if (params->cNamedArgs > 0 && params->rgdispidNamedArgs == nullptr) return E_INVALIDARG;
  call.member = FindMember(members, id);
  if (call.member == nullptr) return DISP_E_MEMBERNOTFOUND;
  const auto expected = ExpectedArguments(*call.member, flags, call.propertyPut);
  if (!expected) return DISP_E_MEMBERNOTFOUND;
  // A put may name its value, and then just as DISPID_PROPERTYPUT; an unnamed put value passes
  // too.
  const uint32_t allowedNamed = call.propertyPut ? 1 : 0;
  if (params->cNamedArgs > allowedNamed ||
      (params->cNamedArgs == 1 && params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)) {
    return DISP_E_NONAMEDARGS;
  }
  if (params->cArgs != expected->size()) return DISP_E_BADPARAMCOUNT;
  call.arguments.assign(expected->size(), VARIANT());
  for (size_t i = 0; i < expected->size(); ++i) {
    // rgvarg holds the arguments last first.
    const size_t position = expected->size() - 1 - i;
    const VARIANT& given = params->rgvarg[position];
    if (given.vt == VT_ERROR && given.scode == DISP_E_PARAMNOTFOUND) {
      // The reported index is the position in rgvarg, not the declared one: with two arguments, a
      // fault in the first is reported as 1.
      if (argumentError) *argumentError = static_cast<uint32_t>(position);
      return DISP_E_PARAMNOTOPTIONAL;
    }
    const HRESULT hr = VariantChangeType(call.arguments[i], given, (*expected)[i]);
    if (FAILED(hr)) {
      if (argumentError) *argumentError = static_cast<uint32_t>(position);
      return hr;
    }
  }
  return S_OK;
}
