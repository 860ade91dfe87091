// Status words of the simulated SAM.
#pragma once

#include <cstdint>

namespace sim {

inline constexpr uint16_t kSwOk = 0x9000;
inline constexpr uint16_t kSwMoreSteps = 0x90AF;            // first step of an authentication
inline constexpr uint16_t kSwAuthenticationFailed = 0x6300;  // a cryptogram of the other side is wrong
inline constexpr uint16_t kSwWrongLength = 0x6700;
inline constexpr uint16_t kSwSecurityStatus = 0x6982;       // host authentication missing, or the entry forbids the use
inline constexpr uint16_t kSwConditionsOfUse = 0x6985;      // no step 1, no PICC session, crypto disabled, usage limit
inline constexpr uint16_t kSwIntegrity = 0x6988;            // MAC, CRC or padding wrong
inline constexpr uint16_t kSwNotFound = 0x6A82;             // no such key entry, key version or KUC entry
inline constexpr uint16_t kSwWrongParameters = 0x6A86;
inline constexpr uint16_t kSwNoRandom = 0x6F00;             // the random generator failed
inline constexpr uint16_t kSwUnknownInstruction = 0x6D00;
inline constexpr uint16_t kSwUnknownClass = 0x6E00;

}  // namespace sim
