// Where the Kelvo, Gemel and Polyvant families keep their communication settings.
#pragma once

#include "reader/reader_class.h"

// Station 0Ah, baud-rate code in bits 0-2 of 0Ch, protocol bit in 0Bh.
inline constexpr CommRegisters kGemelPolyvantCommRegisters{0x0A, 0x0C, 0x0B, 0x07, 460800};
inline constexpr CommRegisters kKelvoCommRegisters{0x0A, 0x0C, 0x0B, 0x07, 115200};
// Device-ID registers are 00h to this one.
inline constexpr uint8_t kLastDeviceIdRegister = 0x04;
