// Quillon's identity for hosts written in C++: class ids, ProgIDs, dispatch
// ids, status values and error codes of the control, and the exports of
// libquillon.so.
#pragma once

#include <cstdint>
#include <string_view>

#include "quillon/com/com_types.h"

namespace quillon {

// Fixed once for the product.
inline constexpr GUID LIBID_QuillonLib{0x2EBF140D, 0xFC76, 0x463C, {0x93, 0x28, 0x74, 0x27, 0xA8, 0x10, 0x85, 0xC8}};
inline constexpr IID DIID__DQuillon{0x6FCBBFAC, 0xC72D, 0x4F46, {0x88, 0xC6, 0x9C, 0x5E, 0x82, 0xE2, 0xF5, 0x35}};
inline constexpr IID DIID__DQuillonEvents{
    0xBBC90D45, 0x9AA8, 0x4FE6, {0xA1, 0xE2, 0xDD, 0x25, 0x58, 0x44, 0x06, 0x34}};
inline constexpr CLSID CLSID_Quillon{0x2B35DFFF, 0xFAF5, 0x459C, {0xA5, 0x0F, 0x8F, 0x46, 0xFA, 0xFE, 0x3C, 0xCB}};
inline constexpr CLSID CLSID_QuillonPropPage{
    0xE13D8C9C, 0x5C52, 0x4247, {0xA5, 0x78, 0x0A, 0x10, 0x6B, 0x79, 0xE1, 0x9C}};

inline constexpr std::string_view kControlProgId = "QUILLON.QuillonCtrl.1";
inline constexpr std::string_view kPropPageProgId = "QUILLON.QuillonPropPage.1";

// Dispatch ids of _DQuillon and _DQuillonEvents.
inline constexpr DISPID kDispidCommPort = 300;
inline constexpr DISPID kDispidSetReaderActive = 500;
inline constexpr DISPID kDispidExecCommand = 501;
inline constexpr DISPID kDispidIsActive = 502;
inline constexpr DISPID kDispidGetStatus = 503;
inline constexpr DISPID kDispidOnStatusChange = 700;

// Values of getStatus.
enum Status : int32_t {
  kStatusCreated = 0,
  kStatusReaderFound = 1,
  kStatusDeactivated = 2,
  kStatusWriting = 3,
  kStatusReading = 4,
  kStatusWaiting = 5,
  kStatusDelivered = 6,
  kStatusResetPending = 7,
  kStatusError = 8,
};

// Error codes of the "CrdError" event.
enum ErrorCode : int {
  kErrorReplyF = 1,
  kErrorReplyN = 2,
  kErrorReplyO = 3,
  kErrorReplyR = 4,
  kErrorReplyX = 5,
  kErrorNoReader = 6,
  kErrorWriteBlock = 7,
  kErrorReadBlock = 8,
  kErrorSelect = 9,
};

}  // namespace quillon

// The exports of libquillon.so.
extern "C" {
HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object);
HRESULT DllCanUnloadNow();
HRESULT DllRegisterServer();
HRESULT DllUnregisterServer();
}
