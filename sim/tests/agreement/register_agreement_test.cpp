// The simulator and the desktop program's register catalogue read the
// readers' register tables independently; where they disagree, one of the
// two readings is wrong.
#include "core/register/register_catalogue.h"
#include "reader/register_file.h"
#include "reader/register_layouts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The parameter is the index of a catalogue row, so each test runs once per family row and
// compares that row with the simulator's own tables.
class RegisterAgreementTest : public ::testing::TestWithParam<int> {
 protected:
  const catalogue::FamilyRecord& Row() const { return catalogue::Family(GetParam()); }
  // The row's version prefix selects the simulator's layout. The tests take what this freshly
  // built file returns as the simulator's defaults.
  sim::RegisterFile Registers() const {
    const sim::RegisterLayout* layout = sim::RegisterLayoutForVersion(Row().versionPrefix);
    EXPECT_NE(layout, nullptr) << Row().versionPrefix;
    return sim::RegisterFile(*layout, {});
  }
};

TEST_P(RegisterAgreementTest, RegistersHaveTheSameDefaultsAndImmediateIds) {
  const sim::RegisterFile registers = Registers();
  for (const catalogue::RegisterEntry& entry : Row().registers) {
    // Address 0 marks an entry without a register to compare; the two loops below skip it in the
    // same way.
    if (entry.address == 0) continue;
    EXPECT_EQ(registers.Read(entry.address), entry.defaultValue) << entry.name;
    if (entry.immediateId != catalogue::kNoImmediateId) {
      // The reverse lookup: the catalogue's immediate ID must lead the simulator back to the same
      // address.
      EXPECT_EQ(registers.RegisterWithImmediateId(entry.immediateId), entry.address) << entry.name;
    }
  }
  for (const catalogue::RegisterPair& pair : Row().flagRegisters) {
    if (pair.address != 0) {
      EXPECT_EQ(registers.Read(pair.address), pair.defaultValue);
    }
  }
  for (const catalogue::RegisterPair& pair : Row().operationModeRegisters) {
    if (pair.address != 0) {
      EXPECT_EQ(registers.Read(pair.address), pair.defaultValue);
    }
  }
}

TEST_P(RegisterAgreementTest, FlagBitsSitWhereTheCatalogueShowsThem) {
  const sim::RegisterFile registers = Registers();
  for (int index = 0; index < catalogue::kFlagRegisters; ++index) {
    const uint8_t address = catalogue::FlagRegister(GetParam(), index).address;
    for (int bit = 0; bit < catalogue::kBitsPerFlagRegister; ++bit) {
      const catalogue::BitEntry& entry = catalogue::FlagBit(GetParam(), index, bit);
      // The simulator's flag bits are looked up by immediate ID, so a bit without one cannot be
      // compared.
      if (entry.immediateId == catalogue::kNoImmediateId) continue;
      bool found = false;
      for (const sim::FlagBitLocation& location : registers.FlagBitsWithImmediateId(entry.immediateId)) {
        // An ID may yield several locations, and one that matches in both address and bit is
        // enough. Further locations that only the simulator knows do not fail the test.
        found = found || (location.address == address && location.bit == bit);
      }
      EXPECT_TRUE(found) << entry.name;
    }
  }
}

// Range excludes its upper end, so the last row tested is kFamilyCount - 1. The generated name
// contains the row index, which tells the failing row.
INSTANTIATE_TEST_SUITE_P(EveryRowWithRegisters, RegisterAgreementTest,
                         ::testing::Range(static_cast<int>(catalogue::kRowKelvo10), catalogue::kFamilyCount),
                         [](const ::testing::TestParamInfo<int>& info) { return "Row" + std::to_string(info.param); });

}  // namespace
