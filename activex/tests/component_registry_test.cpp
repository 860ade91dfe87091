// The component registry file: what registration writes, hosts read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "quillon/com/component_registry.h"

namespace {

// Tests the registry file on a real temporary folder, a fresh one for each test. Sections are
// built in memory with Put and AddValue, reach the disk with Save, and are read back by a second
// object through Load. Tests that change entries call Load(true) first; those that only look
// things up call plain Load.
constexpr CLSID kClass{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

class ComponentRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folderTemplate[] = "/tmp/quillon-registry-XXXXXX";
    // mkdtemp replaces the X characters in place, so the template has to be a writable array and
    // not a pointer to a literal.
    folder_ = ::mkdtemp(folderTemplate);
    // The sub folder does not exist yet, so the code under test has to create it.
    path_ = folder_ + "/sub/components";
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string folder_;
  std::string path_;
};

TEST_F(ComponentRegistryTest, WrittenEntriesAreReadBack) {
  {
    ComponentRegistry registry(path_);
    ASSERT_EQ(registry.Load(true), S_OK);
    // The value "X = Y" contains the file's own separator, so reading must split a line at the
    // first one only.
    registry.Put({ComponentRegistry::ClassHeader(kClass), {{"server", "/lib/libx.so"}, {"name", "X = Y"}}});
    registry.Put({ComponentRegistry::ProgIdHeader("X.Y.1"), {{"clsid", GuidToString(kClass)}}});
    registry.AddValue(ComponentRegistry::ClassHeader(kClass), "implemented-category", GuidToString(CATID_SafeForScripting));
    // Added twice on purpose: CategoriesOf below must list the category once.
    registry.AddValue(ComponentRegistry::ClassHeader(kClass), "implemented-category", GuidToString(CATID_SafeForScripting));
    registry.AddValue(ComponentRegistry::CategoryHeader(CATID_SafeForScripting), "409", "Controls safely  scriptable!");
    ASSERT_EQ(registry.Save(), S_OK);
  }
  // A new object after the inner scope has ended, so the answers come from the file and not from
  // memory.
  ComponentRegistry registry(path_);
  ASSERT_EQ(registry.Load(), S_OK);
  EXPECT_EQ(registry.ClassOfProgId("X.Y.1"), kClass);
  EXPECT_EQ(registry.ServerOf(kClass), "/lib/libx.so");
  EXPECT_EQ(ComponentRegistry::Value(*registry.Find(ComponentRegistry::ClassHeader(kClass)), "name"), "X = Y");
  EXPECT_EQ(registry.CategoriesOf(kClass), std::vector<CATID>{CATID_SafeForScripting});
  EXPECT_EQ(registry.CategoryDescription(CATID_SafeForScripting, kLocaleEnglishUs), "Controls safely  scriptable!");
  EXPECT_FALSE(registry.ClassOfProgId("X.Y.2"));
}

TEST_F(ComponentRegistryTest, RemovedSectionsAndValuesAreGone) {
  ComponentRegistry registry(path_);
  ASSERT_EQ(registry.Load(true), S_OK);
  registry.Put({ComponentRegistry::ClassHeader(kClass), {{"server", "/lib/libx.so"}}});
  registry.AddValue(ComponentRegistry::ClassHeader(kClass), "implemented-category", "{A}");
  EXPECT_TRUE(registry.RemoveValue(ComponentRegistry::ClassHeader(kClass), "implemented-category", "{A}"));
  // The value is already gone, so the result is false; removing a missing section below behaves
  // alike.
  EXPECT_FALSE(registry.RemoveValue(ComponentRegistry::ClassHeader(kClass), "implemented-category", "{A}"));
  EXPECT_TRUE(registry.Remove(ComponentRegistry::ClassHeader(kClass)));
  EXPECT_FALSE(registry.ServerOf(kClass));
  EXPECT_FALSE(registry.Remove(ComponentRegistry::ClassHeader(kClass)));
}

TEST_F(ComponentRegistryTest, AMissingFileIsAnEmptyRegistry) {
  ComponentRegistry registry(folder_ + "/nothing/components");
  EXPECT_EQ(registry.Load(), S_OK);
  EXPECT_FALSE(registry.ClassOfProgId("QUILLON.QuillonCtrl.1"));
}

}  // namespace
