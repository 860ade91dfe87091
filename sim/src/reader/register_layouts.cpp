/*
 * Builds the constant register and flag-bit tables of the reader versions and picks one by the
 * start of a version text. Later versions are put together at compile time from shared blocks, so
 * a change to one block reaches each layout that joins it. RegisterFile fills its memory from the
 * register tables, and finds flags and immediate ids by walking the entries in order. Within one
 * layout an id may therefore appear twice only for the two bits of a two-bit field, low bit first.
 */
#include "reader/register_layouts.h"

#include <algorithm>
#include <array>

namespace sim {

namespace {

constexpr uint8_t kNone = kNoImmediateId;

// --- Kelvo 1.0 and Kelvo 1 ---------------------------------------------------

constexpr std::array<RegisterDefault, 16> kKelvoRegisters{{
    {0x0A, 0x01, kNone, "Station ID"}, {0x0C, 0x00, kNone, "Baud Rate"}, {0x0F, 0x0A, kNone, "Timeout Value"},
    {0x11, 0x00}, {0x12, 0x01}, {0x14, 0x06}, {0x15, 0x00},
    {0x16, 0xC0}, {0x17, 0x84}, {0x18, 0x84}, {0x19, 0xBE}, {0x1A, 0xC4}, {0x1B, 0xE3},
    {0x0B, 0x01}, {0x10, 0x00},  // flags
    {0x0E, 0xFF},                // tag types
}};

// The named bits are shared by both Kelvo lists; SimulatedReader looks them up by exactly these
// texts, so a changed name would no longer be found.
constexpr FlagBit kAutoStart0B{0x0B, 0, kNone, "Auto Start"};
constexpr FlagBit kProtocol0B{0x0B, 1, kNone, "Protocol"};
constexpr FlagBit kStartupMessage{0x10, 1, kNone, "Dis. Startup Message"};
constexpr FlagBit kBinaryFrameV2{0x10, 2, kNone, "Binary Frame v2"};

// None of these bits has an immediate id, so a search by id finds no flag in this version.
constexpr std::array<FlagBit, 4> kKelvo10Bits{{kAutoStart0B, kProtocol0B, kStartupMessage, kBinaryFrameV2}};
// Adds the bits that are reached by immediate id. The ids do not follow the bit order: in register
// 10h, bits 4 to 7 have the ids 02h, 00h, 01h and 03h.
constexpr std::array<FlagBit, 9> kKelvo1Bits{{
    kAutoStart0B, kProtocol0B, {0x0B, 7, 0x04}, kStartupMessage, kBinaryFrameV2,
    {0x10, 4, 0x02}, {0x10, 5, 0x00}, {0x10, 6, 0x01}, {0x10, 7, 0x03},
}};

// --- Cardis 1 ------------------------------------------------------------------

constexpr std::array<RegisterDefault, 6> kCardisRegisters{{
    {0x04, 0x01, kNone, "Station ID"}, {0x06, 0x00, kNone, "Baud Rate"}, {0x07, 0x10}, {0x08, 0x10}, {0x09, 0xFF},
    {0x05, 0x01},  // flags
}};

// The same names as in the other layouts but in register 05h, which is why the reader asks by
// name. The names missing here, such as "Dis. Startup Message", read as a clear flag.
constexpr std::array<FlagBit, 2> kCardisBits{{{0x05, 0, kNone, "Auto Start"}, {0x05, 1, kNone, "Protocol"}}};

// --- Gemel 2 and Polyvant 1 ---------------------------------------------------
// Register 12h (Type B framing) defaults to 23h on the earlier versions and
// 27h on the later ones.

template <uint8_t typeBFraming>
constexpr std::array<RegisterDefault, 8> kGemelFirst{{
    {0x0A, 0x01, kNone, "Station ID"}, {0x0C, 0x00, kNone, "Baud Rate"}, {0x0F, 0x0A, 0x00, "Timeout Value"},
    {0x10, 0x00, 0x01}, {0x11, 0x03, 0x02}, {0x12, typeBFraming}, {0x14, 0x0A, 0x03}, {0x15, 0x25, 0x04},
}};

// Concatenates register blocks into one array whose size is the sum of the parts, worked out at
// compile time.
template <size_t... Sizes>
constexpr auto Join(const std::array<RegisterDefault, Sizes>&... parts) {
  std::array<RegisterDefault, (Sizes + ...)> joined{};
  // Start of the next part. The comma fold runs from left to right, so parts of 8, 4, 2 and 1
  // entries land at 0, 8, 12 and 14 of an array of 15.
  size_t at = 0;
  ((std::copy(parts.begin(), parts.end(), joined.begin() + at), at += Sizes), ...);
  return joined;
}

constexpr std::array<RegisterDefault, 1> kTagTypeRegister{{{0x0E, 0xFF}}};
// 41h sets bits 0 and 6 of register 0Bh. Bit 0 is "Auto Start" and bit 1 "Protocol", so the
// factory state streams by itself and speaks ASCII.
constexpr std::array<RegisterDefault, 2> kFlags2{{{0x0B, 0x41}, {0x13, 0x00}}};
// One more flag register than kFlags2; its bits are listed in kFlagBits1B and the two single-bit
// arrays after it.
constexpr std::array<RegisterDefault, 3> kFlags3{{{0x0B, 0x41}, {0x13, 0x00}, {0x1B, 0x00}}};
constexpr std::array<RegisterDefault, 4> kFlags4{{{0x0B, 0x41}, {0x13, 0x00}, {0x1B, 0x00}, {0x20, 0x00}}};

// Selection times, modulation, threshold and page registers of the later versions.
template <uint8_t selTimeB>
constexpr std::array<RegisterDefault, 8> kGemelSecond{{
    {0x16, 0x00, 0x08}, {0x17, 0x10, 0x05}, {0x18, selTimeB, 0x06}, {0x19, 0x10, 0x07},
    {0x1D, 0x05, 0x09}, {0x1E, 0xEB, 0x0A}, {0x1C, 0x00, 0x0C}, {0x1F, 0x00, 0x0D},
}};
constexpr std::array<RegisterDefault, 1> kGuardTime{{{0x0D, 0x20, 0x0E}}};
// Joined only into the Polyvant layouts.
constexpr std::array<RegisterDefault, 1> kSelTime15693{{{0x1A, 0x20, 0x0B}}};
// What the newest versions add: CID, RxWait, modulations 2 to 4, SAM power-on delay.
constexpr std::array<RegisterDefault, 6> kNewest{{
    {0x21, 0x00, 0x0F}, {0x22, 0x00, 0x10}, {0x23, 0x00}, {0x24, 0x00}, {0x25, 0x00}, {0x26, 0x05},
}};

// Written out instead of using kGemelSecond: here register 16h has no immediate id and 17h
// defaults to 05h, not 10h.
constexpr auto kGemel20Registers = Join(kGemelFirst<0x23>,
                                        std::array<RegisterDefault, 4>{{{0x16, 0x00}, {0x17, 0x05, 0x05},
                                                                        {0x18, 0x50, 0x06}, {0x19, 0x10, 0x07}}},
                                        kFlags2, kTagTypeRegister);
// Register 16h gains its id and 17h its later default, but 1Ch and 1Fh of kGemelSecond are still
// absent.
constexpr auto kGemel21Registers = Join(kGemelFirst<0x23>,
                                        std::array<RegisterDefault, 6>{{{0x16, 0x00, 0x08}, {0x17, 0x10, 0x05},
                                                                        {0x18, 0x50, 0x06}, {0x19, 0x10, 0x07},
                                                                        {0x1D, 0x05, 0x09}, {0x1E, 0xEB, 0x0A}}},
                                        kFlags2, kTagTypeRegister);
constexpr auto kGemel22Registers = Join(kGemelFirst<0x23>, kGemelSecond<0x50>, kGuardTime, kFlags3, kTagTypeRegister);
constexpr auto kGemel23Registers = Join(kGemelFirst<0x27>, kGemelSecond<0x10>, kGuardTime, kFlags4, kTagTypeRegister);
constexpr auto kGemel2Registers =
    Join(kGemelFirst<0x27>, kGemelSecond<0x10>, kGuardTime, kNewest, kFlags4, kTagTypeRegister);
// The Gemel 2.2 registers plus 1Ah; the next two layouts extend Gemel 2.3 and Gemel 2 in the same
// way.
constexpr auto kPolyvant10Registers =
    Join(kGemelFirst<0x23>, kGemelSecond<0x50>, kSelTime15693, kGuardTime, kFlags3, kTagTypeRegister);
constexpr auto kPolyvant11Registers =
    Join(kGemelFirst<0x27>, kGemelSecond<0x10>, kSelTime15693, kGuardTime, kFlags4, kTagTypeRegister);
constexpr auto kPolyvant1Registers =
    Join(kGemelFirst<0x27>, kGemelSecond<0x10>, kSelTime15693, kGuardTime, kNewest, kFlags4, kTagTypeRegister);

// The counterpart of Join for flag bits. Its result is again an array, so a finished list can be a
// part of the next one.
template <size_t... Sizes>
constexpr auto JoinBits(const std::array<FlagBit, Sizes>&... parts) {
  std::array<FlagBit, (Sizes + ...)> joined{};
  size_t at = 0;
  ((std::copy(parts.begin(), parts.end(), joined.begin() + at), at += Sizes), ...);
  return joined;
}

// Flag registers 0Bh and 13h; the earliest version has no ids for bits 6 and 7 of 13h.
constexpr std::array<FlagBit, 14> kGemelFlagBits20{{
    {0x0B, 0, kNone, "Auto Start"}, {0x0B, 1, kNone, "Protocol"}, {0x0B, 2, 0x00}, {0x0B, 3, 0x01},
    {0x0B, 4, 0x02}, {0x0B, 5, 0x03}, {0x0B, 6, 0x04}, {0x0B, 7, 0x05},
    {0x13, 0, 0x06}, {0x13, 1, kNone, "Dis. Startup Message"}, {0x13, 2, kNone, "Binary Frame v2"},
    {0x13, 3, 0x07}, {0x13, 4, 0x08}, {0x13, 5, 0x08},
}};
constexpr std::array<FlagBit, 2> kGemelFlagBits13High{{{0x13, 6, 0x09}, {0x13, 7, 0x0A}}};
// Flag register 1Bh without its bits 1 and 7, which differ by family and version.
constexpr std::array<FlagBit, 6> kFlagBits1B{{
    {0x1B, 0, 0x0B}, {0x1B, 2, 0x0D}, {0x1B, 3, 0x0E}, {0x1B, 4, 0x0F}, {0x1B, 5, 0x10}, {0x1B, 6, 0x11},
}};
// Only the Polyvant lists contain this bit, so id 0Ch finds nothing on a Gemel.
constexpr std::array<FlagBit, 1> kAsk10Iso15693{{{0x1B, 1, 0x0C}}};
constexpr std::array<FlagBit, 1> kSakExtendedId{{{0x1B, 7, 0x13}}};
constexpr std::array<FlagBit, 1> kFlagBits20Short{{{0x20, 0, 0x12}}};
constexpr std::array<FlagBit, 4> kFlagBits20Full{{{0x20, 0, 0x12}, {0x20, 1, 0x14}, {0x20, 2, 0x15}, {0x20, 3, 0x16}}};

constexpr auto kGemel21Bits = JoinBits(kGemelFlagBits20, kGemelFlagBits13High);
constexpr auto kGemel22Bits = JoinBits(kGemel21Bits, kFlagBits1B);
constexpr auto kGemel23Bits = JoinBits(kGemel22Bits, kFlagBits20Short);
// Starts from the 2.2 list, not 2.3, because kFlagBits20Full already holds bit 0 of register 20h.
// Listed twice, id 12h would look like a two-bit field, and SetFlagNow would write that bit a
// second time from bit 1 of the value.
constexpr auto kGemel2Bits = JoinBits(kGemel22Bits, kSakExtendedId, kFlagBits20Full);
constexpr auto kPolyvant10Bits = JoinBits(kGemel22Bits, kAsk10Iso15693);
constexpr auto kPolyvant11Bits = JoinBits(kPolyvant10Bits, kFlagBits20Short);
// Built on the 1.0 list for the same reason as kGemel2Bits.
constexpr auto kPolyvant1Bits = JoinBits(kPolyvant10Bits, kSakExtendedId, kFlagBits20Full);

// Compared in this order: a longer prefix of a family comes before its shorter one.
constexpr std::array<RegisterLayout, 11> kLayouts{{
    {"Kelvo 1.0", kKelvoRegisters, kKelvo10Bits},
    {"Kelvo 1", kKelvoRegisters, kKelvo1Bits},
    {"Cardis 1", kCardisRegisters, kCardisBits},
    {"Gemel 2.0", kGemel20Registers, kGemelFlagBits20},
    {"Gemel 2.1", kGemel21Registers, kGemel21Bits},
    {"Gemel 2.2", kGemel22Registers, kGemel22Bits},
    {"Gemel 2.3", kGemel23Registers, kGemel23Bits},
    {"Gemel 2", kGemel2Registers, kGemel2Bits},
    {"Polyvant 1.0", kPolyvant10Registers, kPolyvant10Bits},
    {"Polyvant 1.1", kPolyvant11Registers, kPolyvant11Bits},
    {"Polyvant 1", kPolyvant1Registers, kPolyvant1Bits},
}};

}  // namespace

// The first match wins: a text beginning "Gemel 2.1" stops at its own entry, while "Gemel 2.4"
// falls through to "Gemel 2". The pointer leads into a constant table and stays valid for the
// whole run.
const RegisterLayout* RegisterLayoutForVersion(std::string_view versionText) {
  for (const RegisterLayout& layout : kLayouts) {
    if (versionText.starts_with(layout.versionPrefix)) return &layout;
  }
  return nullptr;
}

}  // namespace sim
