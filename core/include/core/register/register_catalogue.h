// The register catalogue: what every firmware family keeps in its one-byte
// EEPROM registers, as constant data built before the main window exists.
//
// Rows are looked up by the reader's version text. The register page keeps
// one value byte per catalogue register in a 30-byte value buffer:
// positions 0-23 are the register slots (slot t.p of tab t = 1..3, position
// p = 1..8 at 8(t-1) + (p-1)), 24-27 the flag registers, 28-29 the
// operation-mode registers.
//
// Names and descriptions are UTF-8 texts (descriptions use "\u00b5s").
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace catalogue {

inline constexpr int kFamilyCount = 12;
inline constexpr int kRegisterTabs = 3;
inline constexpr int kSlotsPerTab = 8;
inline constexpr int kRegisterSlots = kRegisterTabs * kSlotsPerTab;
inline constexpr int kFlagRegisters = 4;
inline constexpr int kBitsPerFlagRegister = 8;
inline constexpr int kOperationModeRegisters = 2;
inline constexpr int kTagTypes = 16;
inline constexpr int kValueBufferSize = kRegisterSlots + kFlagRegisters + kOperationModeRegisters;  // 30
inline constexpr int kFlagBufferOffset = kRegisterSlots;                                          // 24
inline constexpr int kOperationModeBufferOffset = kRegisterSlots + kFlagRegisters;                // 28

inline constexpr uint8_t kNoImmediateId = 0xFF;
// Immediate id of the two-bit field "Rst. Recov. Time Mult.".
inline constexpr uint8_t kTwoBitFieldImmediateId = 0x08;

// Capability bits of a family row.
inline constexpr uint8_t kCapSamControls = 0x01;       // DESFire page offers its SAM controls
inline constexpr uint8_t kCapWiegand = 0x04;           // Wiegand page usable
inline constexpr uint8_t kCapJewel = 0x08;             // Jewel page usable
inline constexpr uint8_t kCapUserPortSend = 0x20;      // operations page "Send" enabled
inline constexpr uint8_t kCapBootloaderVersion = 0x40; // firmware page "Get Bootloader Version" enabled
inline constexpr uint8_t kCapHighspeedBit = 0x80;      // 0x80 added to the "highspeed select" speed byte

// Family rows in table order.
enum FamilyRow : int {
  kRowUnknown = 0,
  kRowKelvo10 = 1,
  kRowKelvo1 = 2,
  kRowCardis1 = 3,
  kRowGemel20 = 4,
  kRowGemel21 = 5,
  kRowGemel22 = 6,
  kRowGemel23 = 7,
  kRowGemel2 = 8,
  kRowPolyvant10 = 9,
  kRowPolyvant11 = 10,
  kRowPolyvant1 = 11,
};

struct RegisterEntry {
  uint8_t address = 0;           // 0 = no register in this slot
  uint8_t defaultValue = 0;
  uint8_t immediateId = kNoImmediateId;
  uint8_t conductanceScale = 0;  // 1 = value edited on the conductance scale
  const char* name = "";
  const char* description = "";
};

struct BitEntry {
  uint8_t immediateId = kNoImmediateId;
  const char* name = "";  // empty = unnamed bit, shown as "Bit %i" (counted from 1)
};

struct RegisterPair {
  uint8_t address = 0;  // 0 = no such register
  uint8_t defaultValue = 0;
};

struct TagType {
  uint32_t mask = 0;
  const char* name = "";  // the list ends at the first empty name
};

struct FamilyRecord {
  const char* versionPrefix;
  int32_t familyId;
  int32_t extraBaudRates;  // highest baud code offered = 3 + this value
  std::array<RegisterEntry, kRegisterSlots> registers;
  std::array<RegisterPair, kFlagRegisters> flagRegisters;
  std::array<BitEntry, kFlagRegisters * kBitsPerFlagRegister> flagBits;
  std::array<RegisterPair, kOperationModeRegisters> operationModeRegisters;
  std::array<TagType, kTagTypes> tagTypes;
  uint8_t capabilities;
};

// The row of a version text: the first row (0 to 11) whose version prefix
// equals the same number of leading characters of the text, compared
// case-sensitively; 0 when none matches.
int FamilyRowForVersion(std::string_view versionText);

const FamilyRecord& Family(int row);
const RegisterEntry& RegisterSlot(int row, int tab, int position);  // tab 0..2, position 0..7
const RegisterPair& FlagRegister(int row, int index);               // index 0..3
const BitEntry& FlagBit(int row, int flagRegisterIndex, int bit);   // bit 0..7
const RegisterPair& OperationModeRegister(int row, int index);      // index 0..1
// The tag types of a row, up to (not including) the first empty name.
std::span<const TagType> TagTypes(int row);
uint8_t Capabilities(int row);
int32_t ExtraBaudRates(int row);

// Factory defaults of a row, in value-buffer positions.
std::array<uint8_t, kValueBufferSize> FactoryDefaults(int row);

// Baud codes of the "Baud Rate" register: 0 = 9600 ... 6 = 460800; any
// other code counts as 9600.
int32_t BaudRateForCode(int code);

// The 64 register names of the RC632 reader chip.
inline constexpr int kRc632RegisterCount = 64;
const char* Rc632RegisterName(int number);

// The conductance scale: 60 byte values by position.
inline constexpr int kConductanceScaleSize = 60;
uint8_t ConductanceValue(int position);
// First position holding the value, if any.
std::optional<int> ConductancePosition(uint8_t value);

}  // namespace catalogue
