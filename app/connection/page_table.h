// Which tab pages a reader gets: one set of page bits per family index, and
// the order in which the tabs of a set are inserted.
#pragma once

#include <array>
#include <cstdint>

namespace pages {

inline constexpr uint32_t kRegister = 0x0001;
inline constexpr uint32_t kOperations = 0x0002;
inline constexpr uint32_t kIsoCommands = 0x0004;
inline constexpr uint32_t kKsw = 0x0008;
inline constexpr uint32_t kTicketing = 0x0010;
inline constexpr uint32_t kDesfire = 0x0020;
inline constexpr uint32_t kMyDS = 0x0040;
inline constexpr uint32_t kWiegand = 0x0080;
inline constexpr uint32_t kFirmware = 0x0100;
inline constexpr uint32_t kJewel = 0x0200;
inline constexpr uint32_t kKeyManagement = 0x0400;
inline constexpr uint32_t kRc632 = 0x0800;

// Rows 0-11 are the serial families of the register catalogue, rows 12 and
// 13 the two PC/SC kinds (plain, and with the RC632 register interface).
inline constexpr int kPcscFirstRow = 12;
inline constexpr std::array<uint32_t, 14> kPageBitsOfFamily = {
    0x0000,                          // unknown firmware, bootloader
    0x0001, 0x0001,                  // Kelvo 1.0, Kelvo 1
    0x0097,                          // Cardis 1
    0x01B7,                          // Gemel 2.0
    0x03B7, 0x03B7, 0x03B7, 0x03B7,  // Gemel 2.1, 2.2, 2.3, 2
    0x07FF, 0x07FF, 0x07FF,          // Polyvant 1.0, 1.1, 1
    0x0000,                          // PC/SC reader
    0x0800,                          // PC/SC reader with RC632 interface
};

// Tabs of a serial reader are inserted in this order.
inline constexpr std::array<uint32_t, 11> kSerialTabOrder = {
    kRegister, kOperations, kIsoCommands, kKsw,           kTicketing, kDesfire,
    kMyDS,     kWiegand,    kJewel,       kKeyManagement, kFirmware,
};

}  // namespace pages
