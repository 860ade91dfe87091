/*
 * Pins the contents of the reader family table and the lookups built on it. A version text is
 * turned into a row number, and that row then selects register slots, flag registers and bits, tag
 * types, baud rate data and factory defaults. Loops check rules that hold across rows, while
 * parameterised tables compare chosen entries with literal values. The closing tests cover the
 * baud code, RC632 name and conductance lookups, which take no row. The tests only read the
 * catalogue and need no order among themselves.
 */
#include "core/register/register_catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace catalogue {
namespace {

// --- Row lookup by version text -------------------------------------------------

struct VersionCase {
  std::string_view version;
  int row;
};

class FamilyRowForVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(FamilyRowForVersionTest, FindsFirstMatchingPrefix) {
  EXPECT_EQ(FamilyRowForVersion(GetParam().version), GetParam().row) << GetParam().version;
}

// Specific prefixes have to be tried before general ones: "Kelvo 1.05" also begins with "Kelvo 1",
// yet must give the 1.0 row, while "Kelvo 1.2" falls through to the general row. Placing "Gemel 2"
// ahead of "Gemel 2.1" in the table would make it swallow the more specific versions.
INSTANTIATE_TEST_SUITE_P(
    Versions, FamilyRowForVersionTest,
    ::testing::Values(VersionCase{"Kelvo 1.05", kRowKelvo10}, VersionCase{"Kelvo 1.2", kRowKelvo1},
                      VersionCase{"Cardis 1.10 XR", kRowCardis1}, VersionCase{"Gemel 2.07", kRowGemel20},
                      // A longer minor number still matches the shorter prefix.
                      VersionCase{"Gemel 2.15", kRowGemel21}, VersionCase{"Gemel 2.2", kRowGemel22},
                      VersionCase{"Gemel 2.31", kRowGemel23}, VersionCase{"Gemel 2.4", kRowGemel2},
                      VersionCase{"Gemel 2", kRowGemel2}, VersionCase{"Polyvant 1.02", kRowPolyvant10},
                      VersionCase{"Polyvant 1.12", kRowPolyvant11}, VersionCase{"Polyvant 1.5", kRowPolyvant1},
                      // Comparison is case-sensitive and a text shorter than a prefix cannot match it.
                      VersionCase{"gemel 2.1", kRowUnknown}, VersionCase{"Gemel ", kRowUnknown},
                      VersionCase{"Gemel 3.0", kRowUnknown}, VersionCase{"Mystery 3.1", kRowUnknown},
                      VersionCase{"", kRowUnknown}, VersionCase{" Kelvo 1.0", kRowUnknown}));

// The stored id has to equal the index, so inserting or moving a row means renumbering the rows it
// displaces.
TEST(FamilyTable, FamilyIdIsRowNumber) {
  for (int row = 0; row < kFamilyCount; ++row) EXPECT_EQ(Family(row).familyId, row);
}

// --- Row 0 and out-of-range access ------------------------------------------------

TEST(FamilyTable, UnknownRowIsEmpty) {
  // Address 0 marks a slot as absent, so code that walks the unknown row finds no register to read
  // or write.
  for (int tab = 0; tab < kRegisterTabs; ++tab) {
    for (int position = 0; position < kSlotsPerTab; ++position) EXPECT_EQ(RegisterSlot(0, tab, position).address, 0);
  }
  for (int index = 0; index < kFlagRegisters; ++index) EXPECT_EQ(FlagRegister(0, index).address, 0);
  EXPECT_EQ(OperationModeRegister(0, 0).address, 0);
  EXPECT_TRUE(TagTypes(0).empty());
  EXPECT_EQ(Capabilities(0), 0);
  EXPECT_EQ(ExtraBaudRates(0), 0);
  // The value-initialised array is all zeros, so this compares the whole buffer, including
  // positions that belong to no register.
  EXPECT_EQ(FactoryDefaults(0), (std::array<uint8_t, kValueBufferSize>{}));
}

TEST(FamilyTable, OutOfRangeIndexesGiveEmptyEntries) {
  // Addresses are compared here, not contents: a row number out of range has to yield the very
  // same object as the unknown row.
  EXPECT_EQ(&Family(-1), &Family(kRowUnknown));
  EXPECT_EQ(&Family(kFamilyCount), &Family(kRowUnknown));
  // A count used as an index is one past the last valid entry, so these lines probe the upper
  // edge; -1 probes the lower one.
  EXPECT_EQ(RegisterSlot(kRowPolyvant1, kRegisterTabs, 0).address, 0);
  EXPECT_EQ(RegisterSlot(kRowPolyvant1, 0, kSlotsPerTab).address, 0);
  EXPECT_EQ(RegisterSlot(kRowPolyvant1, -1, 0).address, 0);
  EXPECT_EQ(FlagRegister(kRowPolyvant1, kFlagRegisters).address, 0);
  EXPECT_STREQ(FlagBit(kRowPolyvant1, 0, kBitsPerFlagRegister).name, "");
  // A missing bit must report kNoImmediateId and not merely zero, because 0x00 is itself an id, as
  // Swap Byte Order in the Kelvo 1 row shows.
  EXPECT_EQ(FlagBit(kRowPolyvant1, kFlagRegisters, 0).immediateId, kNoImmediateId);
  EXPECT_EQ(OperationModeRegister(kRowPolyvant1, kOperationModeRegisters).address, 0);
}

// --- Rows the register page relies on -----------------------------------------------

TEST(FamilyTable, BaudRateInSlot12AndProtocolBitInFirstFlagRegisterOfEveryFamily) {
  // Row 0 is left out because it has no registers. Indexes count from 0, so (0, 1) is the slot
  // printed as 1.2.
  for (int row = kRowKelvo10; row < kFamilyCount; ++row) {
    EXPECT_STREQ(RegisterSlot(row, 0, 1).name, "Baud Rate") << row;
    EXPECT_STREQ(FlagBit(row, 0, 1).name, "Protocol") << row;
  }
}

// The accessor still accepts index 1, and FactoryDefaults keeps a buffer position for it, which
// stays 0 as long as this rule holds.
TEST(FamilyTable, SecondOperationModeRegisterNeverExists) {
  for (int row = 0; row < kFamilyCount; ++row) EXPECT_EQ(OperationModeRegister(row, 1).address, 0) << row;
}

TEST(FamilyTable, TwoBitFieldSharesNameAndImmediateIdInGemelAndPolyvantRows) {
  // Relies on the Gemel and Polyvant row constants being consecutive; a row placed between them
  // would fall under this rule too.
  for (int row = kRowGemel20; row <= kRowPolyvant1; ++row) {
    const BitEntry& low = FlagBit(row, 1, 4);
    const BitEntry& high = FlagBit(row, 1, 5);
    EXPECT_STREQ(low.name, "Rst. Recov. Time Mult.") << row;
    EXPECT_STREQ(high.name, low.name) << row;
    // Both bits carry one special id because the field is sent as a single value from 0 to 3. The
    // uniqueness test below has to exempt this id for the same reason.
    EXPECT_EQ(low.immediateId, kTwoBitFieldImmediateId) << row;
    EXPECT_EQ(high.immediateId, kTwoBitFieldImmediateId) << row;
  }
}

TEST(FamilyTable, NoImmediateIdsOrConductanceScaleInKelvoAndCardisRows) {
  // Only these two rows are walked. The Kelvo 1 row cannot join the flag check further down, since
  // some of its bits do have ids, such as 0x04 for Tiris CRC Check.
  for (int row : {kRowKelvo10, kRowCardis1}) {
    for (int tab = 0; tab < kRegisterTabs; ++tab) {
      for (int position = 0; position < kSlotsPerTab; ++position) {
        EXPECT_EQ(RegisterSlot(row, tab, position).immediateId, kNoImmediateId) << row;
        EXPECT_EQ(RegisterSlot(row, tab, position).conductanceScale, 0) << row;
      }
    }
  }
  for (int index = 0; index < kFlagRegisters; ++index) {
    for (int bit = 0; bit < kBitsPerFlagRegister; ++bit) {
      EXPECT_EQ(FlagBit(kRowKelvo10, index, bit).immediateId, kNoImmediateId);
      EXPECT_EQ(FlagBit(kRowCardis1, index, bit).immediateId, kNoImmediateId);
    }
  }
}

TEST(FamilyTable, UnnamedBitsHaveNoImmediateId) {
  for (int row = 0; row < kFamilyCount; ++row) {
    for (int index = 0; index < kFlagRegisters; ++index) {
      for (int bit = 0; bit < kBitsPerFlagRegister; ++bit) {
        const BitEntry& entry = FlagBit(row, index, bit);
        // Reads the first character of the name, so an unused bit needs an empty string; a null
        // pointer would break this test.
        if (*entry.name == '\0') {
          EXPECT_EQ(entry.immediateId, kNoImmediateId) << row << "/" << index << "/" << bit;
        }
      }
    }
  }
}

TEST(FamilyTable, ImmediateIdsAreUniqueWithinARow) {
  for (int row = 0; row < kFamilyCount; ++row) {
    // Registers and bits are numbered separately, hence two sets, and both start afresh for each
    // row. In the Gemel 2.1 row id 0x09 belongs to the Modulation register as well as to the bit
    // En. ISO14443B Anticoll., which is allowed.
    std::set<uint8_t> registerIds;
    for (const RegisterEntry& entry : Family(row).registers) {
      if (entry.immediateId != kNoImmediateId) {
        // insert reports false when the value is already in the set, so a repeated id fails at its
        // second use.
        EXPECT_TRUE(registerIds.insert(entry.immediateId).second) << row;
      }
    }
    std::set<uint8_t> bitIds;
    for (const BitEntry& entry : Family(row).flagBits) {
      if (entry.immediateId != kNoImmediateId && entry.immediateId != kTwoBitFieldImmediateId) {
        EXPECT_TRUE(bitIds.insert(entry.immediateId).second) << row << " " << int(entry.immediateId);
      }
    }
  }
}

// --- Per-row facts that are easy to get wrong ------------------------------------------

struct SlotCase {
  int row;
  int tab;       // 1..3 as printed on the register page
  int position;  // 1..8
  std::string_view name;
  uint8_t address;
  uint8_t defaultValue;
  uint8_t immediateId;
  // Is 1 for the modulation slots among the cases below and 0 for the others.
  uint8_t conductanceScale;
};

class RegisterSlotTest : public ::testing::TestWithParam<SlotCase> {};

TEST_P(RegisterSlotTest, HoldsRegister) {
  const SlotCase& c = GetParam();
  // Cases use the printed numbers, which start at 1, while the lookup counts from 0: tab 2,
  // position 7 becomes RegisterSlot(row, 1, 6).
  const RegisterEntry& entry = RegisterSlot(c.row, c.tab - 1, c.position - 1);
  // The expected name is a string_view, so this compares text; two plain char pointers would
  // compare addresses.
  EXPECT_EQ(entry.name, c.name);
  EXPECT_EQ(entry.address, c.address);
  EXPECT_EQ(entry.defaultValue, c.defaultValue);
  EXPECT_EQ(entry.immediateId, c.immediateId);
  EXPECT_EQ(entry.conductanceScale, c.conductanceScale);
  // An empty slot has address 0 and needs no description, but a real register must have one.
  if (c.address != 0) {
    EXPECT_STRNE(entry.description, "");
  }
}

constexpr uint8_t kNone = kNoImmediateId;

// Neighbouring rows look alike but differ in places, so copying one is not enough. CID is register
// 0x21 in both general rows, yet sits at 3.2 for Gemel 2 and at 3.3 for Polyvant 1; Type B Framing
// defaults to 0x23 in Gemel 2.0 and to 0x27 in Gemel 2.3. The cases with an empty name pin slots
// that must stay free: 3.2 is empty for Gemel 2.3 although Gemel 2 has CID there.
INSTANTIATE_TEST_SUITE_P(
    Slots, RegisterSlotTest,
    ::testing::Values(
        SlotCase{kRowKelvo10, 1, 3, "Timeout Value", 0x0F, 0x0A, kNone, 0},
        SlotCase{kRowKelvo1, 1, 7, "Reset Recovery Time", 0x15, 0x00, kNone, 0},
        SlotCase{kRowKelvo1, 1, 8, "", 0x00, 0x00, kNone, 0},  // the gap before tab 2
        SlotCase{kRowKelvo1, 2, 1, "EM4002 Settings", 0x16, 0xC0, kNone, 0},
        SlotCase{kRowKelvo10, 2, 6, "Q5 Settings", 0x1B, 0xE3, kNone, 0},
        SlotCase{kRowCardis1, 1, 1, "Station ID", 0x04, 0x01, kNone, 0},
        SlotCase{kRowCardis1, 1, 5, "Threshold", 0x09, 0xFF, kNone, 0},
        SlotCase{kRowCardis1, 1, 6, "", 0x00, 0x00, kNone, 0},
        SlotCase{kRowGemel20, 1, 6, "Type B Framing", 0x12, 0x23, kNone, 0},
        SlotCase{kRowGemel20, 2, 1, "AFI", 0x16, 0x00, kNone, 0},  // Gemel 2.0 has no immediate id here
        SlotCase{kRowGemel20, 2, 2, "Sel. Time ISO14443A", 0x17, 0x05, 0x05, 0},
        SlotCase{kRowGemel20, 2, 5, "", 0x00, 0x00, kNone, 0},
        SlotCase{kRowGemel21, 2, 1, "AFI", 0x16, 0x00, 0x08, 0},
        SlotCase{kRowGemel21, 2, 5, "Modulation", 0x1D, 0x05, 0x09, 1},
        SlotCase{kRowGemel21, 2, 7, "", 0x00, 0x00, kNone, 0},
        SlotCase{kRowGemel22, 2, 3, "Sel. Time ISO14443B", 0x18, 0x50, 0x06, 0},
        SlotCase{kRowGemel22, 3, 1, "Cmd Guard Time", 0x0D, 0x20, 0x0E, 0},
        SlotCase{kRowGemel23, 1, 6, "Type B Framing", 0x12, 0x27, kNone, 0},
        SlotCase{kRowGemel23, 2, 3, "Sel. Time ISO14443B", 0x18, 0x10, 0x06, 0},
        SlotCase{kRowGemel23, 3, 2, "", 0x00, 0x00, kNone, 0},
        SlotCase{kRowGemel2, 1, 5, "TMR high", 0x11, 0x03, 0x02, 0},
        SlotCase{kRowGemel2, 3, 2, "CID", 0x21, 0x00, 0x0F, 0},
        SlotCase{kRowGemel2, 3, 4, "Modulation 2", 0x23, 0x00, kNone, 1},
        SlotCase{kRowGemel2, 3, 7, "SAM PowerOn Delay", 0x26, 0x05, kNone, 0},
        SlotCase{kRowGemel2, 3, 8, "", 0x00, 0x00, kNone, 0},
        SlotCase{kRowPolyvant10, 1, 6, "Type B Framing", 0x12, 0x23, kNone, 0},
        SlotCase{kRowPolyvant10, 2, 3, "Sel. Time ISO14443B", 0x18, 0x50, 0x06, 0},
        SlotCase{kRowPolyvant10, 2, 5, "Sel. Time ISO15693", 0x1A, 0x20, 0x0B, 0},
        SlotCase{kRowPolyvant10, 2, 8, "Start Page", 0x1C, 0x00, 0x0C, 0},
        SlotCase{kRowPolyvant10, 3, 1, "Page Count", 0x1F, 0x00, 0x0D, 0},
        SlotCase{kRowPolyvant10, 3, 3, "", 0x00, 0x00, kNone, 0},
        SlotCase{kRowPolyvant11, 1, 6, "Type B Framing", 0x12, 0x27, kNone, 0},
        SlotCase{kRowPolyvant11, 2, 7, "Threshold", 0x1E, 0xEB, 0x0A, 0},
        SlotCase{kRowPolyvant1, 1, 3, "Timeout Value", 0x0F, 0x0A, 0x00, 0},
        SlotCase{kRowPolyvant1, 3, 3, "CID", 0x21, 0x00, 0x0F, 0},
        SlotCase{kRowPolyvant1, 3, 4, "RxWait", 0x22, 0x00, 0x10, 0},
        SlotCase{kRowPolyvant1, 3, 7, "Modulation 4", 0x25, 0x00, kNone, 1},
        SlotCase{kRowPolyvant1, 3, 8, "SAM PowerOn Delay", 0x26, 0x05, kNone, 0}));

struct BitCase {
  int row;
  int flagRegister;  // 0..3
  int bit;           // 0..7
  std::string_view name;
  uint8_t immediateId;
};

class FlagBitTest : public ::testing::TestWithParam<BitCase> {};

TEST_P(FlagBitTest, HoldsBit) {
  const BitCase& c = GetParam();
  // Unlike the slot cases, register and bit numbers here already count from 0 and are passed on
  // unchanged.
  const BitEntry& entry = FlagBit(c.row, c.flagRegister, c.bit);
  EXPECT_EQ(entry.name, c.name);
  EXPECT_EQ(entry.immediateId, c.immediateId);
}

// Several cases form pairs around the row where a bit first appears: bit 7 of flag register 2 is
// unnamed for Gemel 2.3 and becomes SAK Extended ID with id 0x13 for Gemel 2. An empty name goes
// with kNone, but a named bit may lack an id too, as Multitag does.
INSTANTIATE_TEST_SUITE_P(
    Bits, FlagBitTest,
    ::testing::Values(BitCase{kRowKelvo10, 0, 2, "", kNone}, BitCase{kRowKelvo10, 0, 7, "", kNone},
                      BitCase{kRowKelvo1, 0, 7, "Tiris CRC Check", 0x04}, BitCase{kRowKelvo10, 1, 4, "", kNone},
                      BitCase{kRowKelvo1, 1, 5, "Swap Byte Order", 0x00},
                      BitCase{kRowKelvo1, 1, 7, "Tiris CRC Display", 0x03},
                      BitCase{kRowCardis1, 0, 4, "Multitag", kNone}, BitCase{kRowCardis1, 0, 5, "", kNone},
                      BitCase{kRowGemel20, 0, 1, "Protocol", kNone}, BitCase{kRowGemel20, 0, 7, "Extend ID", 0x05},
                      BitCase{kRowGemel20, 1, 6, "En. ISO14443B Anticoll.", kNone},
                      BitCase{kRowGemel20, 1, 7, "", kNone},
                      BitCase{kRowGemel21, 1, 6, "En. ISO14443B Anticoll.", 0x09},
                      BitCase{kRowGemel21, 1, 7, "Dis. ISO Error Handling", 0x0A},
                      BitCase{kRowGemel21, 2, 0, "", kNone}, BitCase{kRowGemel22, 2, 1, "", kNone},
                      BitCase{kRowGemel22, 2, 2, "Page Read", 0x0D}, BitCase{kRowGemel23, 2, 7, "", kNone},
                      BitCase{kRowGemel2, 2, 7, "SAK Extended ID", 0x13},
                      BitCase{kRowGemel23, 3, 0, "Dis. Read After Write", 0x12},
                      BitCase{kRowGemel23, 3, 1, "", kNone}, BitCase{kRowGemel2, 3, 1, "En. WakeUpA/B", 0x14},
                      BitCase{kRowGemel2, 3, 3, "Huge Tr. Data Mode", 0x16}, BitCase{kRowGemel2, 3, 4, "", kNone},
                      BitCase{kRowPolyvant10, 2, 1, "10%ASK ISO15693", 0x0C},
                      BitCase{kRowPolyvant10, 3, 0, "", kNone},
                      BitCase{kRowPolyvant11, 3, 0, "Dis. Read After Write", 0x12},
                      BitCase{kRowPolyvant11, 2, 7, "", kNone},
                      BitCase{kRowPolyvant1, 2, 7, "SAK Extended ID", 0x13},
                      BitCase{kRowPolyvant1, 3, 2, "CID Extended ID", 0x15}));

struct RowCase {
  int row;
  std::string_view versionPrefix;
  int32_t extraBaudRates;
  // A case that lists fewer pairs leaves the rest zero-filled, so the check also demands address 0
  // for flag registers the family lacks. Cardis lists one pair and thereby requires the others to
  // be absent.
  std::array<RegisterPair, kFlagRegisters> flagRegisters;
  RegisterPair operationMode;
  std::string_view firstTagType;
  size_t tagTypeCount;
  uint8_t capabilities;
};

class FamilyRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(FamilyRowTest, HoldsRowFacts) {
  const RowCase& c = GetParam();
  EXPECT_EQ(Family(c.row).versionPrefix, c.versionPrefix);
  EXPECT_EQ(ExtraBaudRates(c.row), c.extraBaudRates);
  for (int index = 0; index < kFlagRegisters; ++index) {
    EXPECT_EQ(FlagRegister(c.row, index).address, c.flagRegisters[index].address) << index;
    EXPECT_EQ(FlagRegister(c.row, index).defaultValue, c.flagRegisters[index].defaultValue) << index;
  }
  EXPECT_EQ(OperationModeRegister(c.row, 0).address, c.operationMode.address);
  EXPECT_EQ(OperationModeRegister(c.row, 0).defaultValue, c.operationMode.defaultValue);
  // Ends the test on a wrong count, so front() below is not reached with an empty list when a
  // first type is expected.
  ASSERT_EQ(TagTypes(c.row).size(), c.tagTypeCount);
  if (c.tagTypeCount > 0) {
    EXPECT_EQ(TagTypes(c.row).front().name, c.firstTagType);
  }
  EXPECT_EQ(Capabilities(c.row), c.capabilities);
}

// Capability bits accumulate within a series: Gemel goes from 0x05 to 0x0D, 0x2D and 0xED, each
// step keeping the earlier bits and adding bit 3, then bit 5, then bits 6 and 7. Polyvant likewise
// gains bits 6 and 7 between 0x3F and 0xFF.
INSTANTIATE_TEST_SUITE_P(
    Rows, FamilyRowTest,
    ::testing::Values(
        RowCase{kRowUnknown, "Unknown", 0, {}, {}, "", 0, 0x00},
        RowCase{kRowKelvo10, "Kelvo 1.0", 0, {{{0x0B, 0x01}, {0x10, 0x00}}}, {0x0E, 0xFF}, "EM4002", 7, 0x00},
        RowCase{kRowKelvo1, "Kelvo 1", 0, {{{0x0B, 0x01}, {0x10, 0x00}}}, {0x0E, 0xFF}, "EM4002", 7, 0x00},
        RowCase{kRowCardis1, "Cardis 1", 0, {{{0x05, 0x01}}}, {}, "", 0, 0x04},
        RowCase{kRowGemel20, "Gemel 2.0", 3, {{{0x0B, 0x41}, {0x13, 0x00}}}, {0x0E, 0xFF}, "ISO14443A", 3, 0x05},
        RowCase{kRowGemel21, "Gemel 2.1", 3, {{{0x0B, 0x41}, {0x13, 0x00}}}, {0x0E, 0xFF}, "ISO14443A", 3, 0x0D},
        RowCase{kRowGemel22, "Gemel 2.2", 3, {{{0x0B, 0x41}, {0x13, 0x00}, {0x1B, 0x00}}}, {0x0E, 0xFF}, "ISO14443A",
                3, 0x2D},
        RowCase{kRowGemel23, "Gemel 2.3", 3, {{{0x0B, 0x41}, {0x13, 0x00}, {0x1B, 0x00}, {0x20, 0x00}}},
                {0x0E, 0xFF}, "ISO14443A", 3, 0xED},
        RowCase{kRowGemel2, "Gemel 2", 3, {{{0x0B, 0x41}, {0x13, 0x00}, {0x1B, 0x00}, {0x20, 0x00}}}, {0x0E, 0xFF},
                "ISO14443A", 3, 0xED},
        RowCase{kRowPolyvant10, "Polyvant 1.0", 3, {{{0x0B, 0x41}, {0x13, 0x00}, {0x1B, 0x00}}}, {0x0E, 0xFF},
                "ICode", 7, 0x3F},
        RowCase{kRowPolyvant11, "Polyvant 1.1", 3, {{{0x0B, 0x41}, {0x13, 0x00}, {0x1B, 0x00}, {0x20, 0x00}}},
                {0x0E, 0xFF}, "ICode", 7, 0xFF},
        RowCase{kRowPolyvant1, "Polyvant 1", 3, {{{0x0B, 0x41}, {0x13, 0x00}, {0x1B, 0x00}, {0x20, 0x00}}},
                {0x0E, 0xFF}, "ICode", 7, 0xFF}));

// The lists checked here are ordered by name, not by mask, so a list position must not be used to
// work out the bit. In the Polyvant 1.1 row ICode comes first with 0x08, while ISO14443A is fourth
// with 0x01.
TEST(FamilyTable, TagTypeListsInTableOrder) {
  auto masksOf = [](int row) {
    std::vector<std::pair<std::string, uint32_t>> entries;
    // Copying the name into a std::string makes the vector comparison one of text, and that
    // comparison covers order and length as well.
    for (const TagType& type : TagTypes(row)) entries.emplace_back(type.name, type.mask);
    return entries;
  };
  using Entries = std::vector<std::pair<std::string, uint32_t>>;
  EXPECT_EQ(masksOf(kRowKelvo1), (Entries{{"EM4002", 0x01},
                                          {"EM4005", 0x02},
                                          {"EM4050", 0x04},
                                          {"HITAG1", 0x08},
                                          {"HITAG2", 0x10},
                                          {"Q5", 0x20},
                                          {"TIRIS", 0x40}}));
  EXPECT_EQ(masksOf(kRowGemel23), (Entries{{"ISO14443A", 0x01}, {"ISO14443B", 0x02}, {"SR176", 0x04}}));
  EXPECT_EQ(masksOf(kRowPolyvant11), (Entries{{"ICode", 0x08},
                                              {"ICode EPC", 0x20},
                                              {"ICode UID", 0x40},
                                              {"ISO14443A", 0x01},
                                              {"ISO14443B", 0x02},
                                              {"ISO15693", 0x10},
                                              {"SR176", 0x04}}));
}

// --- Factory defaults ---------------------------------------------------------------------

TEST(FactoryDefaults, PlacesSlotFlagAndOperationModeDefaultsInBufferPositions) {
  // A slot's buffer position is (tab - 1) * 8 + (position - 1): 2.7 gives 8 + 6 = 14 and 3.8 gives
  // 16 + 7 = 23. Flag and operation mode defaults follow at offsets of their own, plus the
  // register's index.
  const auto defaults = FactoryDefaults(kRowPolyvant1);
  EXPECT_EQ(defaults[0], 0x01);   // 1.1 Station ID
  EXPECT_EQ(defaults[2], 0x0A);   // 1.3 Timeout Value
  EXPECT_EQ(defaults[4], 0x03);   // 1.5 TMR high
  EXPECT_EQ(defaults[5], 0x27);   // 1.6 Type B Framing
  EXPECT_EQ(defaults[7], 0x25);   // 1.8 Reset Recovery Time
  EXPECT_EQ(defaults[14], 0xEB);  // 2.7 Threshold
  EXPECT_EQ(defaults[17], 0x20);  // 3.2 Cmd Guard Time
  EXPECT_EQ(defaults[23], 0x05);  // 3.8 SAM PowerOn Delay
  EXPECT_EQ(defaults[kFlagBufferOffset + 0], 0x41);
  EXPECT_EQ(defaults[kFlagBufferOffset + 3], 0x00);
  EXPECT_EQ(defaults[kOperationModeBufferOffset + 0], 0xFF);
  EXPECT_EQ(defaults[kOperationModeBufferOffset + 1], 0x00);
}

TEST(FactoryDefaults, KelvoGapAndMissingRegistersAreZero) {
  // A zero in the buffer is ambiguous: 1.7 is a register whose default is 0, while 1.8 has no
  // register at all. The address in the table tells them apart, not the value here.
  const auto defaults = FactoryDefaults(kRowKelvo10);
  EXPECT_EQ(defaults[6], 0x00);   // 1.7 Reset Recovery Time
  EXPECT_EQ(defaults[7], 0x00);   // 1.8 unused
  EXPECT_EQ(defaults[8], 0xC0);   // 2.1 EM4002 Settings
  EXPECT_EQ(defaults[13], 0xE3);  // 2.6 Q5 Settings
  EXPECT_EQ(defaults[14], 0x00);
  EXPECT_EQ(defaults[kFlagBufferOffset + 0], 0x01);
  // Kelvo 1.0 has two flag registers, at indexes 0 and 1, so the place of the third stays zero.
  EXPECT_EQ(defaults[kFlagBufferOffset + 2], 0x00);
  EXPECT_EQ(defaults[kOperationModeBufferOffset], 0xFF);

  const auto cardis = FactoryDefaults(kRowCardis1);
  EXPECT_EQ(cardis[4], 0xFF);  // Threshold
  EXPECT_EQ(cardis[kFlagBufferOffset], 0x01);
  // Cardis has no operation mode register, so the 0xFF found in the other families must not turn
  // up here.
  EXPECT_EQ(cardis[kOperationModeBufferOffset], 0x00);
}

// --- Baud codes, RC632 names, conductance scale ---------------------------------------------

TEST(BaudRateForCode, MapsCodesAndFallsBackTo9600) {
  const std::array<int32_t, 7> rates{9600, 19200, 38400, 57600, 115200, 230400, 460800};
  // The code is the index into this list, so code 3 means 57600. Inserting a rate in the middle
  // would change the meaning of the codes after it.
  for (int code = 0; code < 7; ++code) EXPECT_EQ(BaudRateForCode(code), rates[code]) << code;
  // An unknown code yields the same rate as code 0, so a caller cannot detect a bad code from the
  // result.
  for (int code : {-1, 7, 0x40, 255}) EXPECT_EQ(BaudRateForCode(code), 9600) << code;
}

TEST(Rc632RegisterName, NamesEveryRegisterAndPagesAtMultiplesOfEight) {
  for (int number = 0; number < kRc632RegisterCount; ++number) {
    EXPECT_STRNE(Rc632RegisterName(number), "") << number;
    // Comparing two truth values checks both directions: 0x08 must be called Page and 0x09 must
    // not. The string_view is needed to compare text and not pointers.
    EXPECT_EQ(number % 8 == 0, std::string_view(Rc632RegisterName(number)) == "Page") << number;
  }
  EXPECT_STREQ(Rc632RegisterName(0x01), "Command");
  EXPECT_STREQ(Rc632RegisterName(0x13), "ModConductance");
  EXPECT_STREQ(Rc632RegisterName(0x27), "RFU27");
  EXPECT_STREQ(Rc632RegisterName(0x3D), "TestDigiSelect");
  EXPECT_STREQ(Rc632RegisterName(0x3F), "RFU3F");
  // Numbers out of range give an empty string, not a null pointer, so the result can be handled as
  // text without a check.
  EXPECT_STREQ(Rc632RegisterName(kRc632RegisterCount), "");
  EXPECT_STREQ(Rc632RegisterName(-1), "");
}

// Position 0 is a real answer, for 0x3F, so a value that is not on the scale has to give nullopt
// instead of 0. The scale skips some values between its ends, 0x10 among them.
TEST(ConductanceScale, PositionsAndValues) {
  EXPECT_EQ(ConductanceValue(0), 0x3F);
  EXPECT_EQ(ConductanceValue(8), 0x2F);
  EXPECT_EQ(ConductanceValue(59), 0x01);
  EXPECT_EQ(ConductancePosition(0x3F), 0);
  EXPECT_EQ(ConductancePosition(0x05), 52);
  EXPECT_EQ(ConductancePosition(0x01), 59);
  EXPECT_EQ(ConductancePosition(0x00), std::nullopt);
  EXPECT_EQ(ConductancePosition(0x10), std::nullopt);
  EXPECT_EQ(ConductancePosition(0x40), std::nullopt);
}

// If two positions held the same value, ConductancePosition could return only one of them, and the
// other would be lost when a value is turned back into a position.
TEST(ConductanceScale, ValuesAreDistinctSoEveryPositionIsFoundAgain) {
  std::set<uint8_t> values;
  for (int position = 0; position < kConductanceScaleSize; ++position) {
    const uint8_t value = ConductanceValue(position);
    EXPECT_TRUE(values.insert(value).second) << position;
    EXPECT_EQ(ConductancePosition(value), position);
  }
  EXPECT_EQ(values.size(), size_t{kConductanceScaleSize});
}

}  // namespace
}  // namespace catalogue
