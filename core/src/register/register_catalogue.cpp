/*
 * Holds constant tables of the registers, flag bits, tag types and factory defaults of each reader
 * firmware version and answers lookups on them. Shared entries get per-version defaults, are
 * grouped into tabs and flag groups, flattened into arrays and collected as one row per version,
 * all at compile time. A caller first turns the reader's version text into a row number and passes
 * that number to the row lookups. These share one accessor that maps an unknown number to the
 * empty row. There is no mutable state.
 */
#include "core/register/register_catalogue.h"

#include "readerlib/baud_rates.h"
#include "readerlib/internal/families/cardis.h"
#include "readerlib/internal/families/gemel.h"
#include "readerlib/internal/families/kelvo.h"
#include "readerlib/internal/families/polyvant.h"

#include <algorithm>

using readerlib::FamilyProfile;
using readerlib::kCardisProfile;
using readerlib::kGemelProfile;
using readerlib::kKelvoProfile;
using readerlib::kPolyvantProfile;

namespace catalogue {
namespace {

constexpr uint8_t kNone = kNoImmediateId;

using Tab = std::array<RegisterEntry, kSlotsPerTab>;
using Slots = std::array<RegisterEntry, kRegisterSlots>;
using BitGroup = std::array<BitEntry, kBitsPerFlagRegister>;
using FlagBitTable = std::array<BitEntry, kFlagRegisters * kBitsPerFlagRegister>;
using TagTypeList = std::array<TagType, kTagTypes>;

// Takes the entry by value, so a shared definition such as kAfi stays unchanged while each row
// gets its own copy. The shared Gemel and Polyvant entries set no default themselves, so a row has
// to place them through this call to give them their factory value.
constexpr RegisterEntry WithDefault(RegisterEntry entry, uint8_t defaultValue) {
  entry.defaultValue = defaultValue;
  return entry;
}

// For a version that has the register but no immediate id for it, as kGemel20Slots does with kAfi.
// WithDefault touches a different field, so the order of the two calls does not matter.
constexpr RegisterEntry WithoutImmediateId(RegisterEntry entry) {
  entry.immediateId = kNone;
  return entry;
}

// Lays the tabs end to end, so a slot's index is tab * kSlotsPerTab + position, the formula
// RegisterSlot reads back. A short or left-out tab is filled with empty entries, which keeps later
// tabs at their fixed start. As the tables are constexpr, a copy past the end of slots would fail
// to compile.
constexpr Slots SlotsOfTabs(const Tab& first, const Tab& second = {}, const Tab& third = {}) {
  Slots slots{};
  std::copy(first.begin(), first.end(), slots.begin());
  std::copy(second.begin(), second.end(), slots.begin() + kSlotsPerTab);
  std::copy(third.begin(), third.end(), slots.begin() + 2 * kSlotsPerTab);
  return slots;
}

// Takes the name first, the reverse of the BitEntry field order, so that the id can be left out
// for bits that have none.
constexpr BitEntry Bit(const char* name, uint8_t immediateId = kNone) { return {immediateId, name}; }
constexpr BitEntry kUnnamed{};

constexpr FlagBitTable FlagBits(const BitGroup& first, const BitGroup& second = {}, const BitGroup& third = {},
                                const BitGroup& fourth = {}) {
  // Groups follow each other in flag register order, and out carries the write position from one
  // to the next. With eight bits a register, bit 1 of the third group becomes entry 2 * 8 + 1 =
  // 17, the index that FlagBit computes. Omitted groups still take up their empty entries.
  FlagBitTable bits{};
  auto out = bits.begin();
  for (const BitGroup* group : {&first, &second, &third, &fourth}) {
    out = std::copy(group->begin(), group->end(), out);
  }
  return bits;
}

// --- Register descriptions ---------------------------------------------------
// Shown in the edit register window, which appends the default value.

constexpr const char* kStationIdText =
    "Station address of the reader on a shared bus in the binary protocol, 01h to FEh. "
    "00h is the address of the bus master; FFh addresses all readers.";
constexpr const char* kBaudRateShortText =
    "Communication speed code: 00h = 9600, 01h = 19200, 02h = 38400, 03h = 57600 baud.";
constexpr const char* kBaudRateLongText =
    "Communication speed code: 00h = 9600, 01h = 19200, 02h = 38400, 03h = 57600, "
    "04h = 115200, 05h = 230400, 06h = 460800 baud.";
constexpr const char* kTimeoutValueKelvoText =
    "Delay between two replies in continuous read mode when the Single Shot flag is set. "
    "One step is about 100 ms; 00h means no delay, FFh an infinite delay.";
// Unlike the Kelvo text, this one gives FFh no special meaning, so the two must stay apart.
constexpr const char* kTimeoutValueText =
    "Delay between two replies in continuous read mode when the Single Shot flag is set. "
    "One step is about 100 ms; 00h means no delay.";
constexpr const char* kResetOffTimeText =
    "Time in ms for which the field is switched off before the select, continuous read and "
    "multi-tag commands.";
constexpr const char* kResetRecoveryTimeText = "Recovery time in ms after the field is switched on.";
constexpr const char* kThresholdText =
    "High nibble: minimum signal strength accepted at the decoder. Low nibble: collision level.";
constexpr const char* kModulationText =
    "Conductance of the output driver while modulating for ISO 14443 B and SR176. "
    "The scale is not linear.";

// --- Kelvo registers (rows 1 and 2) ------------------------------------------

constexpr Tab kKelvoTab1{{
    {.address = kKelvoProfile.comm.station, .defaultValue = 0x01, .name = "Station ID",
     .description = kStationIdText},
    {.address = kKelvoProfile.comm.baudRate, .defaultValue = 0x00, .name = "Baud Rate",
     .description = kBaudRateShortText},
    {.address = 0x0F, .defaultValue = 0x0A, .name = "Timeout Value", .description = kTimeoutValueKelvoText},
    {.address = 0x11, .defaultValue = 0x00, .name = "Start Block",
     .description = "First block read in page read mode (Page Read flag set)."},
    {.address = 0x12, .defaultValue = 0x01, .name = "Number of Blocks",
     .description = "Number of blocks read in page read mode (Page Read flag set). 00h is reserved."},
    {.address = 0x14, .defaultValue = 0x06, .name = "Reset Off Time", .description = kResetOffTimeText},
    {.address = 0x15, .defaultValue = 0x00, .name = "Reset Recovery Time", .description = kResetRecoveryTimeText},
}};

// Both Kelvo rows use this tab and the one above, so a changed default here reaches row 1 and row
// 2. The two slots after the last entry stay empty.
constexpr Tab kKelvoTab2{{
    {.address = 0x16, .defaultValue = 0xC0, .name = "EM4002 Settings",
     .description = "Gain and sampling time for EM4002 tags."},
    {.address = 0x17, .defaultValue = 0x84, .name = "EM4005 Settings",
     .description = "Gain and sampling time for EM4005 tags."},
    {.address = 0x18, .defaultValue = 0x84, .name = "EM4050 Settings",
     .description = "Gain and sampling time for EM4050 tags."},
    {.address = 0x19, .defaultValue = 0xBE, .name = "HITAG1 Settings",
     .description = "Gain and sampling time for HITAG1 tags."},
    {.address = 0x1A, .defaultValue = 0xC4, .name = "HITAG2 Settings",
     .description = "Gain and sampling time for HITAG2 tags."},
    {.address = 0x1B, .defaultValue = 0xE3, .name = "Q5 Settings", .description = "Gain and sampling time for Q5 tags."},
}};

// --- Cardis registers (row 3) ------------------------------------------------

constexpr Tab kCardisTab1{{
    {.address = kCardisProfile.comm.station, .defaultValue = 0x01, .name = "Station ID",
     .description = kStationIdText},
    {.address = kCardisProfile.comm.baudRate, .defaultValue = 0x00, .name = "Baud Rate",
     .description = kBaudRateShortText},
    {.address = 0x07, .defaultValue = 0x10, .name = "Reset Off Time", .description = kResetOffTimeText},
    {.address = 0x08, .defaultValue = 0x10, .name = "Reset Recovery Time", .description = kResetRecoveryTimeText},
    {.address = 0x09, .defaultValue = 0xFF, .name = "Threshold", .description = kThresholdText},
}};

// --- Gemel and Polyvant registers (rows 4 to 11) -----------------------------
// Both families keep their communication settings in the same registers.
static_assert(kGemelProfile.comm.station == kPolyvantProfile.comm.station &&
              kGemelProfile.comm.baudRate == kPolyvantProfile.comm.baudRate &&
              kGemelProfile.comm.protocol == kPolyvantProfile.comm.protocol);
// Defined once with their immediate ids; each row places them in its slots
// with its own defaults.

constexpr RegisterEntry kStationId{
    .address = kGemelProfile.comm.station, .name = "Station ID", .description = kStationIdText};
constexpr RegisterEntry kBaudRate{
    .address = kGemelProfile.comm.baudRate, .name = "Baud Rate", .description = kBaudRateLongText};
constexpr RegisterEntry kTimeoutValue{
    .address = 0x0F, .immediateId = 0x00, .name = "Timeout Value", .description = kTimeoutValueText};
// Low and high byte form one value: the row defaults 00h here and 03h in TMR high give 0300h, 768
// steps of 300 microseconds or about 230 ms. Change the two defaults together.
constexpr RegisterEntry kTmrLow{
    .address = 0x10, .immediateId = 0x01, .name = "TMR low",
    .description = "Low byte of the 16-bit reader-to-card time-out. One step is about 300 \u00b5s; "
                   "0000h counts as 0001h and FFFFh is about 19.7 s. The time-out 0300h (about 230 ms) "
                   "is the default."};
constexpr RegisterEntry kTmrHigh{
    .address = 0x11, .immediateId = 0x02, .name = "TMR high",
    .description = "High byte of the 16-bit reader-to-card time-out (see TMR low)."};
constexpr RegisterEntry kTypeBFraming{
    .address = 0x12, .name = "Type B Framing",
    .description = "Framing of ISO 14443 B, used in the type B and toggle operating modes."};
constexpr RegisterEntry kResetOffTime{
    .address = 0x14, .immediateId = 0x03, .name = "Reset Off Time", .description = kResetOffTimeText};
constexpr RegisterEntry kResetRecoveryTime{
    .address = 0x15, .immediateId = 0x04, .name = "Reset Recovery Time", .description = kResetRecoveryTimeText};
constexpr RegisterEntry kAfi{
    .address = 0x16, .immediateId = 0x08, .name = "AFI",
    .description = "Application family identifier put into the ISO 14443 B request; 00h selects no family."};
constexpr RegisterEntry kSelTimeIso14443A{
    .address = 0x17, .immediateId = 0x05, .name = "Sel. Time ISO14443A",
    .description = "Selection time-out for ISO 14443 A in select, high-speed select, continuous read, "
                   "multilist, multiselect and Mifare login. One step is about 300 \u00b5s."};
constexpr RegisterEntry kSelTimeIso14443B{
    .address = 0x18, .immediateId = 0x06, .name = "Sel. Time ISO14443B",
    .description = "Selection time-out for ISO 14443 B in select, high-speed select, continuous read, "
                   "multilist and multiselect. One step is about 300 \u00b5s."};
constexpr RegisterEntry kSelTimeSr176{
    .address = 0x19, .immediateId = 0x07, .name = "Sel. Time SR176",
    .description = "Selection time-out for SR176 in select, high-speed select, continuous read, "
                   "multilist and multiselect. One step is about 300 \u00b5s."};
constexpr RegisterEntry kSelTimeIso15693{
    .address = 0x1A, .immediateId = 0x0B, .name = "Sel. Time ISO15693",
    .description = "Selection time-out for ISO 15693 in select, high-speed select, continuous read, "
                   "multilist and multiselect. One step is about 300 \u00b5s."};
constexpr RegisterEntry kModulation{
    .address = 0x1D, .immediateId = 0x09, .conductanceScale = 1, .name = "Modulation",
    .description = kModulationText};
constexpr RegisterEntry kThreshold{
    .address = 0x1E, .immediateId = 0x0A, .name = "Threshold", .description = kThresholdText};
// The tabs are not in address order: this register at 1Ch follows the threshold at 1Eh, so a slot
// index says nothing about the address. Addresses 13h, 1Bh and 20h are absent from these entries
// because they are flag registers, listed further down.
constexpr RegisterEntry kStartPage{
    .address = 0x1C, .immediateId = 0x0C, .name = "Start Page",
    .description = "First page read in page read mode (Page Read flag set)."};
constexpr RegisterEntry kPageCount{
    .address = 0x1F, .immediateId = 0x0D, .name = "Page Count",
    .description = "Number of pages read in page read mode (Page Read flag set)."};
constexpr RegisterEntry kCmdGuardTime{
    .address = 0x0D, .immediateId = 0x0E, .name = "Cmd Guard Time",
    .description = "Minimum gap between two commands. One step is about 37.8 \u00b5s; FFh is about 9.6 ms."};
constexpr RegisterEntry kCid{
    .address = 0x21, .immediateId = 0x0F, .name = "CID",
    .description = "Card identifier for ISO 14443-4 when several tags are active; 0 with a single tag."};
constexpr RegisterEntry kRxWait{
    .address = 0x22, .immediateId = 0x10, .name = "RxWait",
    .description = "Receiver activation delay after sending, in bit clocks; 0 switches the manual setting off."};
constexpr RegisterEntry kModulation2{
    .address = 0x23, .conductanceScale = 1, .name = "Modulation 2", .description = kModulationText};
constexpr RegisterEntry kModulation3{
    .address = 0x24, .conductanceScale = 1, .name = "Modulation 3", .description = kModulationText};
constexpr RegisterEntry kModulation4{
    .address = 0x25, .conductanceScale = 1, .name = "Modulation 4", .description = kModulationText};
constexpr RegisterEntry kSamPowerOnDelay{
    .address = 0x26, .name = "SAM PowerOn Delay",
    .description = "Delay in ms until the supply of the SAM is stable."};

// Tab 1 is the same in every Gemel and Polyvant row but for the Type B
// framing default.
constexpr Tab GemelTab1(uint8_t typeBFraming) {
  // The order of the eight entries fixes their slots and so their byte positions in
  // FactoryDefaults. The timeout 0Ah is ten steps of 100 ms, about 1 s; the reset off time 0Ah is
  // 10 ms and the recovery time 25h is 37 ms.
  return {{
      WithDefault(kStationId, 0x01),
      WithDefault(kBaudRate, 0x00),
      WithDefault(kTimeoutValue, 0x0A),
      WithDefault(kTmrLow, 0x00),
      WithDefault(kTmrHigh, 0x03),
      WithDefault(kTypeBFraming, typeBFraming),
      WithDefault(kResetOffTime, 0x0A),
      WithDefault(kResetRecoveryTime, 0x25),
  }};
}

// The registers that row 8 (Gemel 2) and row 11 (Polyvant 1) add behind the
// command guard time, in slot order.
constexpr RegisterEntry kCidSlot = WithDefault(kCid, 0x00);
constexpr RegisterEntry kRxWaitSlot = WithDefault(kRxWait, 0x00);
constexpr RegisterEntry kModulation2Slot = WithDefault(kModulation2, 0x00);
constexpr RegisterEntry kModulation3Slot = WithDefault(kModulation3, 0x00);
constexpr RegisterEntry kModulation4Slot = WithDefault(kModulation4, 0x00);
constexpr RegisterEntry kSamPowerOnDelaySlot = WithDefault(kSamPowerOnDelay, 0x05);

// Row 4 has no modulation or threshold register. Its ISO 14443 A selection time is 05h, five steps
// or about 1.5 ms, against 10h, 16 steps or about 4.8 ms, in the later rows.
constexpr Slots kGemel20Slots = SlotsOfTabs(GemelTab1(0x23), {{
    WithDefault(WithoutImmediateId(kAfi), 0x00),
    WithDefault(kSelTimeIso14443A, 0x05),
    WithDefault(kSelTimeIso14443B, 0x50),
    WithDefault(kSelTimeSr176, 0x10),
}});

// Matches the first six entries of GemelTab2(0x50); this row has no start page or page count. The
// threshold EBh splits into a minimum signal strength of 0Eh and a collision level of 0Bh.
constexpr Slots kGemel21Slots = SlotsOfTabs(GemelTab1(0x23), {{
    WithDefault(kAfi, 0x00),
    WithDefault(kSelTimeIso14443A, 0x10),
    WithDefault(kSelTimeIso14443B, 0x50),
    WithDefault(kSelTimeSr176, 0x10),
    WithDefault(kModulation, 0x05),
    WithDefault(kThreshold, 0xEB),
}});

// The ISO 14443 B selection time is the one default that differs between the rows using this tab:
// 50h is 80 steps, about 24 ms, in row 6, and 10h is about 4.8 ms in rows 7 and 8.
constexpr Tab GemelTab2(uint8_t selTimeIso14443B) {
  return {{
      WithDefault(kAfi, 0x00),
      WithDefault(kSelTimeIso14443A, 0x10),
      WithDefault(kSelTimeIso14443B, selTimeIso14443B),
      WithDefault(kSelTimeSr176, 0x10),
      WithDefault(kModulation, 0x05),
      WithDefault(kThreshold, 0xEB),
      WithDefault(kStartPage, 0x00),
      WithDefault(kPageCount, 0x00),
  }};
}

// Tab 2 is full with eight entries, so the guard time starts tab 3. Its default 20h is 32 steps of
// 37.8 microseconds, about 1.2 ms.
constexpr Slots kGemel22Slots = SlotsOfTabs(GemelTab1(0x23), GemelTab2(0x50), {{
    WithDefault(kCmdGuardTime, 0x20),
}});

constexpr Slots kGemel23Slots = SlotsOfTabs(GemelTab1(0x27), GemelTab2(0x10), {{
    WithDefault(kCmdGuardTime, 0x20),
}});

// Adds six entries to the layout of row 7. They take slots 3.2 to 3.7 here but 3.3 to 3.8 in row
// 11, where the page count comes first, so a register's slot depends on the row.
constexpr Slots kGemel2Slots = SlotsOfTabs(GemelTab1(0x27), GemelTab2(0x10), {{
    WithDefault(kCmdGuardTime, 0x20),
    kCidSlot,
    kRxWaitSlot,
    kModulation2Slot,
    kModulation3Slot,
    kModulation4Slot,
    kSamPowerOnDelaySlot,
}});

// Polyvant rows insert the ISO 15693 selection time at slot 2.5, which moves
// the page count and the command guard time onto tab 3.
constexpr Tab PolyvantTab2(uint8_t selTimeIso14443B) {
  // Same values as GemelTab2 apart from the inserted entry, whose 20h is 32 steps or about 9.6 ms.
  // All eight slots are taken, so a further register has to go on tab 3.
  return {{
      WithDefault(kAfi, 0x00),
      WithDefault(kSelTimeIso14443A, 0x10),
      WithDefault(kSelTimeIso14443B, selTimeIso14443B),
      WithDefault(kSelTimeSr176, 0x10),
      WithDefault(kSelTimeIso15693, 0x20),
      WithDefault(kModulation, 0x05),
      WithDefault(kThreshold, 0xEB),
      WithDefault(kStartPage, 0x00),
  }};
}

constexpr Slots kPolyvant10Slots = SlotsOfTabs(GemelTab1(0x23), PolyvantTab2(0x50), {{
    WithDefault(kPageCount, 0x00),
    WithDefault(kCmdGuardTime, 0x20),
}});

constexpr Slots kPolyvant11Slots = SlotsOfTabs(GemelTab1(0x27), PolyvantTab2(0x10), {{
    WithDefault(kPageCount, 0x00),
    WithDefault(kCmdGuardTime, 0x20),
}});

// Tab 3 is full as well, with the SAM delay in slot 3.8. One more entry would be too many
// initialisers for the tab and stop the build.
constexpr Slots kPolyvant1Slots = SlotsOfTabs(GemelTab1(0x27), PolyvantTab2(0x10), {{
    WithDefault(kPageCount, 0x00),
    WithDefault(kCmdGuardTime, 0x20),
    kCidSlot,
    kRxWaitSlot,
    kModulation2Slot,
    kModulation3Slot,
    kModulation4Slot,
    kSamPowerOnDelaySlot,
}});

// --- Flag bits ---------------------------------------------------------------

constexpr BitGroup KelvoOptions(const BitEntry& bit7) {
  // Entry order is the bit number, lowest first, so bit 2 needs its placeholder to keep the higher
  // bits in place. Bit 7 is a parameter because row 1 leaves it unnamed and row 2 gives it a name
  // and an immediate id.
  return {Bit("Auto Start"), Bit("Protocol"), kUnnamed, Bit("Lock Mode"), Bit("LED"), Bit("Single Shot"),
          Bit("Page Read"), bit7};
}

constexpr BitGroup KelvoOptions2(const std::array<BitEntry, 4>& upperBits) {
  return {Bit("Compatibility Mode"), Bit("Dis. Startup Message"), Bit("Binary Frame v2"), Bit("Noisy Environment"),
          upperBits[0],              upperBits[1],                upperBits[2],           upperBits[3]};
}

constexpr FlagBitTable kKelvo10Bits = FlagBits(KelvoOptions(kUnnamed), KelvoOptions2({}));
// Immediate ids do not follow bit order: bit 4 has 02h and bit 5 has 00h. They also count apart
// from register ids and per family; 00h is Swap Byte Order here, Multitag on Gemel, and the
// timeout value among the Gemel registers.
constexpr FlagBitTable kKelvo1Bits =
    FlagBits(KelvoOptions(Bit("Tiris CRC Check", 0x04)),
             KelvoOptions2({Bit("Swap Bit Order", 0x02), Bit("Swap Byte Order", 0x00), Bit("Swap Nibble Order", 0x01),
                            Bit("Tiris CRC Display", 0x03)}));

constexpr FlagBitTable kCardisBits = FlagBits(
    {Bit("Auto Start"), Bit("Protocol"), Bit("Extend ID"), Bit("Binary Timeout"), Bit("Multitag")});

// Bits 0 and 1 have no immediate id; bits 2 to 7 use 00h to 05h. The same group serves the Gemel
// and Polyvant rows alike, so an edit reaches all eight of them.
constexpr BitGroup kGemelOptions1{Bit("Auto Start"),       Bit("Protocol"),        Bit("Multitag", 0x00),
                                  Bit("New SN Mode", 0x01), Bit("LED", 0x02),       Bit("Single Shot", 0x03),
                                  Bit("ISO14443-4", 0x04),  Bit("Extend ID", 0x05)};

// Bits 4 and 5 form one two-bit field with a single immediate id.
constexpr BitEntry kRstRecovTimeMult = Bit("Rst. Recov. Time Mult.", kTwoBitFieldImmediateId);

// The two-bit field fills two places, so FlagBit returns equal entries for bits 4 and 5, and the
// shared immediate id shows that they belong together.
constexpr BitGroup GemelOptions2(const BitEntry& bit6, const BitEntry& bit7) {
  return {Bit("Dis. Multitag Reset", 0x06), Bit("Dis. Startup Message"), Bit("Binary Frame v2"),
          Bit("Noisy Environment", 0x07),   kRstRecovTimeMult,           kRstRecovTimeMult,
          bit6,                             bit7};
}

// Row 4 (Gemel 2.0) lacks the immediate ids of bits 6 and 7.
constexpr BitGroup kGemel20Options2 = GemelOptions2(Bit("En. ISO14443B Anticoll."), kUnnamed);
constexpr BitGroup kGemelOptions2 =
    GemelOptions2(Bit("En. ISO14443B Anticoll.", 0x09), Bit("Dis. ISO Error Handling", 0x0A));

// Bit 1 is named on the Polyvant rows alone; it concerns ISO 15693, which no Gemel row lists as a
// tag type. Bit 7 is named in rows 8 and 11.
constexpr BitGroup GemelOptions3(const BitEntry& bit1, const BitEntry& bit7) {
  return {Bit("Dis. 14443-4 Timeouts", 0x0B), bit1, Bit("Page Read", 0x0D), Bit("ISO14443B NoRxSOF", 0x0E),
          Bit("ISO14443B NoRxEGT", 0x0F),     Bit("ISO14443B NoRxEOF", 0x10), Bit("ReqA Extended ID", 0x11), bit7};
}

constexpr BitEntry kAsk10Iso15693 = Bit("10%ASK ISO15693", 0x0C);
constexpr BitEntry kSakExtendedId = Bit("SAK Extended ID", 0x13);

// Its id 12h is lower than the 13h of SAK Extended ID, although that bit sits in the flag register
// before; an id cannot be computed from a bit's place.
constexpr BitEntry kDisReadAfterWrite = Bit("Dis. Read After Write", 0x12);
constexpr BitGroup kGemelOptions4Short{kDisReadAfterWrite};
constexpr BitGroup kGemelOptions4Full{kDisReadAfterWrite, Bit("En. WakeUpA/B", 0x14),
                                 Bit("CID Extended ID", 0x15), Bit("Huge Tr. Data Mode", 0x16)};

// --- Flag and operation-mode registers -----------------------------------------

using FlagRegisters = std::array<RegisterPair, kFlagRegisters>;
using OperationModeRegisters = std::array<RegisterPair, kOperationModeRegisters>;

// The first flag register of every family holds its protocol bit.
constexpr RegisterPair kGemelProtocol{kGemelProfile.comm.protocol, 0x41};
// Each pair is an address and its factory value. Its position in the array selects the group in
// the bit table, so a family record needs as many FlagBits groups as it has flag registers.
constexpr FlagRegisters kKelvoFlagRegisters{{{kKelvoProfile.comm.protocol, 0x01}, {0x10, 0x00}}};
constexpr FlagRegisters kCardisFlagRegisters{{{kCardisProfile.comm.protocol, 0x01}}};
// The shared protocol register starts at 41h, which is bits 0 and 6: Auto Start and ISO14443-4 are
// on, Protocol and the other bits off.
constexpr FlagRegisters kGemelFlagRegisters2{{kGemelProtocol, {0x13, 0x00}}};
constexpr FlagRegisters kGemelFlagRegisters3{{kGemelProtocol, {0x13, 0x00}, {0x1B, 0x00}}};
constexpr FlagRegisters kGemelFlagRegisters4{{kGemelProtocol, {0x13, 0x00}, {0x1B, 0x00}, {0x20, 0x00}}};

constexpr OperationModeRegisters kTagTypeRegister{{{0x0E, 0xFF}}};

// --- Tag types ---------------------------------------------------------------

constexpr TagTypeList kKelvoTagTypes{{{0x01, "EM4002"},
                                      {0x02, "EM4005"},
                                      {0x04, "EM4050"},
                                      {0x08, "HITAG1"},
                                      {0x10, "HITAG2"},
                                      {0x20, "Q5"},
                                      {0x40, "TIRIS"}}};
constexpr TagTypeList kGemelTagTypes{{{0x01, "ISO14443A"}, {0x02, "ISO14443B"}, {0x04, "SR176"}}};
// Ordered by name, not by mask, so a list position must not be turned into a bit number: the first
// entry has mask 08h.
constexpr TagTypeList kPolyvantTagTypes{{{0x08, "ICode"},
                                         {0x20, "ICode EPC"},
                                         {0x40, "ICode UID"},
                                         {0x01, "ISO14443A"},
                                         {0x02, "ISO14443B"},
                                         {0x10, "ISO15693"},
                                         {0x04, "SR176"}}};

// --- The family table ----------------------------------------------------------

constexpr std::array<FamilyRecord, kFamilyCount> kFamilies{{
    {.versionPrefix = "Unknown", .familyId = kRowUnknown, .extraBaudRates = 0, .registers = {}, .flagRegisters = {},
     .flagBits = {}, .operationModeRegisters = {}, .tagTypes = {}, .capabilities = 0x00},
    {.versionPrefix = "Kelvo 1.0", .familyId = kRowKelvo10, .extraBaudRates = 0,
     .registers = SlotsOfTabs(kKelvoTab1, kKelvoTab2), .flagRegisters = kKelvoFlagRegisters,
     .flagBits = kKelvo10Bits, .operationModeRegisters = kTagTypeRegister, .tagTypes = kKelvoTagTypes,
     .capabilities = 0x00},
    {.versionPrefix = "Kelvo 1", .familyId = kRowKelvo1, .extraBaudRates = 0,
     .registers = SlotsOfTabs(kKelvoTab1, kKelvoTab2), .flagRegisters = kKelvoFlagRegisters,
     .flagBits = kKelvo1Bits, .operationModeRegisters = kTagTypeRegister, .tagTypes = kKelvoTagTypes,
     .capabilities = 0x00},
    {.versionPrefix = "Cardis 1", .familyId = kRowCardis1, .extraBaudRates = 0, .registers = SlotsOfTabs(kCardisTab1),
     .flagRegisters = kCardisFlagRegisters, .flagBits = kCardisBits, .operationModeRegisters = {}, .tagTypes = {},
     .capabilities = 0x04},
    {.versionPrefix = "Gemel 2.0", .familyId = kRowGemel20, .extraBaudRates = 3, .registers = kGemel20Slots,
     .flagRegisters = kGemelFlagRegisters2, .flagBits = FlagBits(kGemelOptions1, kGemel20Options2),
     .operationModeRegisters = kTagTypeRegister, .tagTypes = kGemelTagTypes, .capabilities = 0x05},
    {.versionPrefix = "Gemel 2.1", .familyId = kRowGemel21, .extraBaudRates = 3, .registers = kGemel21Slots,
     .flagRegisters = kGemelFlagRegisters2, .flagBits = FlagBits(kGemelOptions1, kGemelOptions2),
     .operationModeRegisters = kTagTypeRegister, .tagTypes = kGemelTagTypes, .capabilities = 0x0D},
    {.versionPrefix = "Gemel 2.2", .familyId = kRowGemel22, .extraBaudRates = 3, .registers = kGemel22Slots,
     .flagRegisters = kGemelFlagRegisters3,
     .flagBits = FlagBits(kGemelOptions1, kGemelOptions2, GemelOptions3(kUnnamed, kUnnamed)),
     .operationModeRegisters = kTagTypeRegister, .tagTypes = kGemelTagTypes, .capabilities = 0x2D},
    {.versionPrefix = "Gemel 2.3", .familyId = kRowGemel23, .extraBaudRates = 3, .registers = kGemel23Slots,
     .flagRegisters = kGemelFlagRegisters4,
     .flagBits = FlagBits(kGemelOptions1, kGemelOptions2, GemelOptions3(kUnnamed, kUnnamed), kGemelOptions4Short),
     .operationModeRegisters = kTagTypeRegister, .tagTypes = kGemelTagTypes, .capabilities = 0xED},
    {.versionPrefix = "Gemel 2", .familyId = kRowGemel2, .extraBaudRates = 3, .registers = kGemel2Slots,
     .flagRegisters = kGemelFlagRegisters4,
     .flagBits = FlagBits(kGemelOptions1, kGemelOptions2, GemelOptions3(kUnnamed, kSakExtendedId), kGemelOptions4Full),
     .operationModeRegisters = kTagTypeRegister, .tagTypes = kGemelTagTypes, .capabilities = 0xED},
    {.versionPrefix = "Polyvant 1.0", .familyId = kRowPolyvant10, .extraBaudRates = 3, .registers = kPolyvant10Slots,
     .flagRegisters = kGemelFlagRegisters3,
     .flagBits = FlagBits(kGemelOptions1, kGemelOptions2, GemelOptions3(kAsk10Iso15693, kUnnamed)),
     .operationModeRegisters = kTagTypeRegister, .tagTypes = kPolyvantTagTypes, .capabilities = 0x3F},
    {.versionPrefix = "Polyvant 1.1", .familyId = kRowPolyvant11, .extraBaudRates = 3, .registers = kPolyvant11Slots,
     .flagRegisters = kGemelFlagRegisters4,
     .flagBits = FlagBits(kGemelOptions1, kGemelOptions2, GemelOptions3(kAsk10Iso15693, kUnnamed), kGemelOptions4Short),
     .operationModeRegisters = kTagTypeRegister, .tagTypes = kPolyvantTagTypes, .capabilities = 0xFF},
    {.versionPrefix = "Polyvant 1", .familyId = kRowPolyvant1, .extraBaudRates = 3, .registers = kPolyvant1Slots,
     .flagRegisters = kGemelFlagRegisters4,
     .flagBits = FlagBits(kGemelOptions1, kGemelOptions2, GemelOptions3(kAsk10Iso15693, kSakExtendedId), kGemelOptions4Full),
     .operationModeRegisters = kTagTypeRegister, .tagTypes = kPolyvantTagTypes, .capabilities = 0xFF},
}};


// The index is the register address, without gaps: RFU27 stands at index 27h, and Page returns at
// every multiple of eight. An entry added or removed in the middle would misname those after it.
constexpr std::array<const char*, kRc632RegisterCount> kRc632RegisterNames{
    "Page",       "Command",           "FIFOData",     "PrimaryStatus", "FIFOLength",     "SecondaryStatus",
    "InterruptEn", "InterruptRq",      "Page",         "Control",       "ErrorFlag",      "CollPos",
    "TimerValue", "CRCResultLSB",      "CRCResultMSB", "BitFraming",    "Page",           "TxControl",
    "CwConductance", "ModConductance", "CoderControl", "ModWidth",      "ModWidthSOF",    "TypeBFraming",
    "Page",       "RxControl1",        "DecoderControl", "BitPhase",    "RxThreshold",    "BPSKDemControl",
    "RxControl2", "ClockQControl",     "Page",         "RxWait",        "ChannelRedundancy", "CRCPresetLSB",
    "CRCPresetMSB", "TimeSlotPeriod",  "MfOutSelect",  "RFU27",         "Page",           "FIFOLevel",
    "TimerClock", "TimerControl",      "TimerReload",  "IRqPinConfig",  "RFU2E",          "RFU2F",
    "Page",       "RFU31",             "RFU32",        "RFU33",         "RFU34",          "RFU35",
    "RFU36",      "RFU37",             "Page",         "RFU39",         "TestAnaSelect",  "RFU3B",
    "RFU3C",      "TestDigiSelect",    "RFU3E",        "RFU3F",
};

// The index is the scale position, the value the register code. The codes do not fall steadily:
// positions 8 to 10 hold 2Fh, 2Eh and 37h, so the table must keep its order and cannot be searched
// by halving. No code occurs twice, so a code and its position map back to each other.
constexpr std::array<uint8_t, kConductanceScaleSize> kConductanceScale{
    0x3F, 0x3E, 0x3D, 0x3C, 0x3B, 0x3A, 0x39, 0x38, 0x2F, 0x2E, 0x37, 0x2D, 0x2C, 0x36, 0x2B,
    0x2A, 0x35, 0x29, 0x28, 0x1F, 0x34, 0x1E, 0x27, 0x1D, 0x1C, 0x26, 0x33, 0x1B, 0x1A, 0x25,
    0x19, 0x18, 0x0F, 0x24, 0x32, 0x0E, 0x17, 0x0D, 0x0C, 0x16, 0x23, 0x0B, 0x0A, 0x15, 0x09,
    0x08, 0x14, 0x22, 0x31, 0x07, 0x06, 0x13, 0x05, 0x04, 0x12, 0x21, 0x03, 0x02, 0x11, 0x01,
};

constexpr bool InRange(int value, int count) { return value >= 0 && value < count; }

// Every row's family id is its row number; the lookups rely on it.
constexpr bool FamilyIdsMatchRows() {
  // Evaluated in the static_assert below, so a row inserted or moved without renumbering stops the
  // build. FamilyRowForVersion returns familyId and Family uses that number as an array index,
  // which works while the two are equal.
  for (int row = 0; row < kFamilyCount; ++row) {
    if (kFamilies[row].familyId != row) return false;
  }
  return true;
}
static_assert(FamilyIdsMatchRows());

// Every row is a version of the firmware family the reader library knows
// under the row's leading words.
constexpr bool RowIsVersionOf(int row, const FamilyProfile& profile) {
  return std::string_view(kFamilies[row].versionPrefix).starts_with(profile.versionPrefixes[0]);
}
static_assert(RowIsVersionOf(kRowKelvo10, kKelvoProfile) && RowIsVersionOf(kRowKelvo1, kKelvoProfile));
static_assert(RowIsVersionOf(kRowCardis1, kCardisProfile));
static_assert(RowIsVersionOf(kRowGemel20, kGemelProfile) && RowIsVersionOf(kRowGemel2, kGemelProfile));
static_assert(RowIsVersionOf(kRowPolyvant10, kPolyvantProfile) && RowIsVersionOf(kRowPolyvant1, kPolyvantProfile));

// Callers index with values they read from the reader or a settings file;
// out-of-range indexes give the empty entries of "no register here".
constexpr RegisterEntry kNoRegister{};
// These are namespace constants because the lookups return references; an object made inside the
// function would be gone by the time the caller read it.
constexpr RegisterPair kNoRegisterPair{};
constexpr BitEntry kNoBit{};

}  // namespace

int FamilyRowForVersion(std::string_view versionText) {
  // The first match wins, so a longer prefix must come before a shorter one it starts with. "Gemel
  // 2.3" stops at row 7, while "Gemel 2.4" passes rows 4 to 7 and lands on the general row 8,
  // "Gemel 2". Were that row first, it would catch the 2.0 to 2.3 versions too.
  for (const FamilyRecord& family : kFamilies) {
    if (versionText.starts_with(family.versionPrefix)) return family.familyId;
  }
  // The match is case-sensitive and begins at the first character, so empty text or text with a
  // leading blank also ends here.
  return kRowUnknown;
}

// The row lookups below go through here, so a negative or too large row reads the empty row 0
// instead of memory outside the table. The reference stays valid for the life of the program.
const FamilyRecord& Family(int row) { return kFamilies[InRange(row, kFamilyCount) ? row : kRowUnknown]; }

const RegisterEntry& RegisterSlot(int row, int tab, int position) {
  // Tab and position are tested one by one: the flat index alone would let tab 0, position 8 pass
  // as tab 1, position 0. Both count from zero, so slot 2.5 is tab 1, position 4, index 12.
  if (!InRange(tab, kRegisterTabs) || !InRange(position, kSlotsPerTab)) return kNoRegister;
  return Family(row).registers[tab * kSlotsPerTab + position];
}

const RegisterPair& FlagRegister(int row, int index) {
  return InRange(index, kFlagRegisters) ? Family(row).flagRegisters[index] : kNoRegisterPair;
}

const BitEntry& FlagBit(int row, int flagRegisterIndex, int bit) {
  // The bit needs its own test for the same reason: bit 8 of register 0 would otherwise read bit 0
  // of register 1.
  if (!InRange(flagRegisterIndex, kFlagRegisters) || !InRange(bit, kBitsPerFlagRegister)) return kNoBit;
  return Family(row).flagBits[flagRegisterIndex * kBitsPerFlagRegister + bit];
}

const RegisterPair& OperationModeRegister(int row, int index) {
  return InRange(index, kOperationModeRegisters) ? Family(row).operationModeRegisters[index] : kNoRegisterPair;
}

std::span<const TagType> TagTypes(int row) {
  const auto& types = Family(row).tagTypes;
  // The first empty name ends the list, so entries must stand without gaps from the start. A full
  // list has no such mark; find_if then returns types.end() and the span covers the whole array.
  // Each name tested is dereferenced and must not be null.
  const auto end = std::find_if(types.begin(), types.end(), [](const TagType& type) { return *type.name == '\0'; });
  return {types.begin(), end};
}

uint8_t Capabilities(int row) { return Family(row).capabilities; }

// Counts the codes beyond the four in the short baud rate text: 3 on Gemel and Polyvant makes
// seven codes, 00h to 06h.
int32_t ExtraBaudRates(int row) { return Family(row).extraBaudRates; }

std::array<uint8_t, kValueBufferSize> FactoryDefaults(int row) {
  const FamilyRecord& family = Family(row);
  std::array<uint8_t, kValueBufferSize> defaults{};
  // The layout is fixed: the register slots, then the flag registers, then the operation mode
  // registers, with zeros after them. Empty slots are copied too, so a position means the same
  // slot in each row. On Gemel rows byte 4 is 03h from TMR high, and the first byte after the
  // slots is 41h. The buffer must hold at least the three groups together.
  auto out = std::transform(family.registers.begin(), family.registers.end(), defaults.begin(),
                            [](const RegisterEntry& entry) { return entry.defaultValue; });
  const auto defaultOf = [](const RegisterPair& pair) { return pair.defaultValue; };
  out = std::transform(family.flagRegisters.begin(), family.flagRegisters.end(), out, defaultOf);
  std::transform(family.operationModeRegisters.begin(), family.operationModeRegisters.end(), out, defaultOf);
  return defaults;
}

int32_t BaudRateForCode(int code) {
  // A code outside the table gives the rate of entry 0. The size is cast to int so that a negative
  // code is compared as a signed number.
  return kReaderBaudRates[InRange(code, static_cast<int>(kReaderBaudRates.size())) ? code : 0].baudRate;
}

const char* Rc632RegisterName(int number) {
  return InRange(number, kRc632RegisterCount) ? kRc632RegisterNames[number] : "";
}

uint8_t ConductanceValue(int position) {
  // 0 is not a code on the scale, so as an answer it marks a position out of range.
  return InRange(position, kConductanceScaleSize) ? kConductanceScale[position] : 0;
}

std::optional<int> ConductancePosition(uint8_t value) {
  // The search is linear because the codes are not sorted. The default 05h of the Modulation
  // register gives position 52, while the default 00h of Modulation 2 to 4 is not on the scale and
  // gives no position.
  const auto found = std::find(kConductanceScale.begin(), kConductanceScale.end(), value);
  if (found == kConductanceScale.end()) return std::nullopt;
  return static_cast<int>(found - kConductanceScale.begin());
}

}  // namespace catalogue
