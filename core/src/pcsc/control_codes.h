// The reader's vendor control codes, as pcsc-lite sends them: the function
// numbers of the vendor interface passed through SCARD_CTL_CODE.
#pragma once

#include <reader.h>

#include <cstdint>

namespace pcsc::controlcodes {

inline constexpr uint32_t kDeviceId = 2048;
inline constexpr uint32_t kFirmwareText = 2053;
inline constexpr uint32_t kFirmwareNumber = 3001;
inline constexpr uint32_t kRc632Escape = 3105;

inline constexpr unsigned long Code(uint32_t functionNumber) { return SCARD_CTL_CODE(functionNumber); }

}  // namespace pcsc::controlcodes
