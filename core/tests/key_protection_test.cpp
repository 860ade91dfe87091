/*
 * Checks that settings keys are stored sealed and come back intact. A text goes through Protect
 * into a prefixed string of hex digits and returns through Unprotect, first directly and then by
 * way of SettingsWriter and SettingsSection. The fixture gives each test its own key file path in
 * a scratch directory; the file appears with the first Protect of a non-empty text, so tests that
 * need a key file call Protect before they change or inspect it. Refusals are told apart by a
 * phrase in the error text. The last part sets environment variables to check where the key file
 * goes by default, and puts them back afterwards.
 */
#include "core/settings/key_protection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "scratch_directory.h"
#include "core/settings/settings_text.h"
#include "core/settings/settings_writer.h"

namespace {

using settings::KeyProtection;

class KeyProtectionTest : public testing::Test {
 protected:
  std::filesystem::path KeyFile() const { return dir_ / "config" / "tagwright" / "settings.key"; }

  // Must stay above protection_: members are initialised in declaration order, and the initialiser
  // of protection_ calls KeyFile(), which reads dir_.
  ScratchDirectory dir_;
  KeyProtection protection_{KeyFile()};
};

TEST_F(KeyProtectionTest, ProtectedValuesRoundTrip) {
  // The binary sample passes its length of 3 because a plain literal would end at the leading NUL
  // and test an empty string instead. The 1000 characters cover a text far longer than a card key.
  const std::string texts[] = {"A0A1A2A3A4A5", "FFFFFFFFFFFF", "00112233445566778899AABBCCDDEEFF",
                               std::string("\0\x01\xff", 3), std::string(1000, 'k')};
  for (const std::string& text : texts) {
    const auto protectedValue = protection_.Protect(text);
    // ASSERT rather than EXPECT, since the lines below read value() and there is none after a
    // failure.
    ASSERT_TRUE(protectedValue) << protectedValue.error();
    EXPECT_TRUE(protectedValue.value().starts_with(settings::kProtectedPrefix));
    EXPECT_EQ(protectedValue.value().find(text), std::string::npos) << "the key must not show in the clear";
    const auto plain = protection_.Unprotect(protectedValue.value());
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(plain.value(), text);
  }
}

TEST_F(KeyProtectionTest, SameKeyTwiceGivesDifferentValues) {
  // Equal keys must not be recognisable by equal stored values. Each call therefore has to put
  // something fresh, the nonce, into its result.
  EXPECT_NE(protection_.Protect("A0A1A2A3A4A5").value(), protection_.Protect("A0A1A2A3A4A5").value());
}

TEST_F(KeyProtectionTest, EmptyStaysEmptyAndClearValuesPassThrough) {
  EXPECT_EQ(protection_.Protect("").value(), "");
  // An empty entry means no key is set, so it is neither sealed on the way out nor treated as
  // damaged on the way in.
  EXPECT_EQ(protection_.Unprotect("").value(), "");
  // A value without the prefix is returned unchanged, which keeps settings files with clear keys
  // readable.
  EXPECT_EQ(protection_.Unprotect("FFFFFFFFFFFF").value(), "FFFFFFFFFFFF");
  EXPECT_FALSE(std::filesystem::exists(KeyFile())) << "reading clear values needs no key file";
}

TEST_F(KeyProtectionTest, KeyFileIsCreatedPrivateOnFirstUse) {
  ASSERT_TRUE(protection_.Protect("A0A1"));
  // The empty braces zero both structures, so a failed stat would not leave random modes and sizes
  // behind.
  struct stat file {}, folder {};
  ASSERT_EQ(::stat(KeyFile().c_str(), &file), 0);
  ASSERT_EQ(::stat(KeyFile().parent_path().c_str(), &folder), 0);
  // The mask removes the file type bits that st_mode also carries and leaves the permissions: read
  // and write for the owner, nothing for group and others.
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  // The folder checked is the direct parent, tagwright. The config folder above it also has to be
  // created on first use, but its mode is not checked here.
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(file.st_size, static_cast<off_t>(KeyProtection::kKeySize));
}

TEST_F(KeyProtectionTest, AnotherInstanceOfTheSameUserReadsTheValue) {
  const std::string value = protection_.Protect("A0A1A2A3A4A5").value();
  // The second instance shares nothing with the first except the path, so it can only succeed by
  // reading the key from the file.
  KeyProtection later(KeyFile());
  EXPECT_EQ(later.Unprotect(value).value(), "A0A1A2A3A4A5");
}

TEST_F(KeyProtectionTest, AlteredValuesAreDetected) {
  const std::string value = protection_.Protect("A0A1A2A3A4A5").value();
  const std::size_t hexStart = settings::kProtectedPrefix.size();
  // Swaps one digit for another valid hex digit: '0' becomes '1' and anything else becomes '0'.
  // The text always changes but still parses as hex, so the refusal has to come from the integrity
  // check and not from the digit parser.
  const auto flipped = [&](std::size_t position) {
    std::string changed = value;
    changed[position] = changed[position] == '0' ? '1' : '0';
    return changed;
  };
  // After the prefix come 24 digits of nonce, which is 12 bytes, then the ciphertext and at the
  // end the tag. The cut at hexStart + 10 leaves 5 bytes, less than the nonce alone, so the length
  // must be checked before the parts are taken out. The last entry puts a G, which is no hex
  // digit, in place of the first digit.
  const std::string altered[] = {
      flipped(hexStart),                          // nonce
      flipped(hexStart + 24),                     // ciphertext
      flipped(value.size() - 1),                  // tag
      value.substr(0, value.size() - 2),          // one byte short
      value.substr(0, value.size() - 1),          // odd number of digits
      value.substr(0, hexStart + 10),             // shorter than nonce and tag
      std::string(settings::kProtectedPrefix),    // nothing after the prefix
      value.substr(0, hexStart) + "G" + value.substr(hexStart + 1),
  };
  for (const std::string& candidate : altered) {
    const auto plain = protection_.Unprotect(candidate);
    ASSERT_FALSE(plain) << candidate;
    // The error may end up in front of the user or in a log, so it must not contain the start of
    // the key in clear.
    EXPECT_EQ(plain.error().find("A0A1"), std::string::npos);
  }
}

TEST_F(KeyProtectionTest, ValueFromAnotherAccountIsRefused) {
  const std::string value = protection_.Protect("A0A1A2A3A4A5").value();

  KeyProtection otherAccount(dir_ / "other" / "settings.key");
  // Without a key of its own this instance would fail for lack of a key file, which is the
  // separate case further down.
  ASSERT_TRUE(otherAccount.Protect("00"));  // creates the other account's own key
  const auto foreign = otherAccount.Unprotect(value);
  ASSERT_FALSE(foreign);
  EXPECT_NE(foreign.error().find("another user account"), std::string::npos) << foreign.error();

  KeyProtection noKeyYet(dir_ / "fresh" / "settings.key");
  // Same value, but no key file at this path. Reading has to report that instead of making a new
  // key, because a new key could never open a value sealed with another one.
  const auto missing = noKeyYet.Unprotect(value);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("no key file"), std::string::npos) << missing.error();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "fresh" / "settings.key")) << "a failed read must not create a key";
}

TEST_F(KeyProtectionTest, UnsafeOrDamagedKeyFilesAreRefused) {
  ASSERT_TRUE(protection_.Protect("A0"));
  // Kept so that the later steps can write back a shortened key and a complete one.
  const std::string key = ReadTestFile(KeyFile());

  ::chmod(KeyFile().c_str(), 0644);
  // Each step builds a new KeyProtection, so the file is examined afresh and the outcome does not
  // depend on anything the fixture's instance holds from its first call.
  const auto readable = KeyProtection(KeyFile()).Protect("A0");
  ASSERT_FALSE(readable);
  EXPECT_NE(readable.error().find("chmod 600"), std::string::npos) << readable.error();

  // Dropping the first byte leaves 31 of the 32 bytes. The mode goes back to 0600 so that only the
  // length is wrong.
  WriteTestFile(KeyFile(), key.substr(1));
  ::chmod(KeyFile().c_str(), 0600);
  const auto shortKey = KeyProtection(KeyFile()).Protect("A0");
  ASSERT_FALSE(shortKey);
  EXPECT_NE(shortKey.error().find("exactly 32 bytes"), std::string::npos) << shortKey.error();

  // The old file has to go first, since create_symlink fails when the path already exists.
  std::filesystem::remove(KeyFile());
  // The link target has the right content and the right mode, so the link itself is the only
  // reason left for a refusal.
  WriteTestFile(dir_ / "elsewhere.key", key);
  ::chmod((dir_ / "elsewhere.key").c_str(), 0600);
  std::filesystem::create_symlink(dir_ / "elsewhere.key", KeyFile());
  EXPECT_FALSE(KeyProtection(KeyFile()).Protect("A0")) << "a linked key file is not trusted";
}

TEST_F(KeyProtectionTest, ProtectedValueSurvivesTheSettingsLoader) {
  // The blanks in the text show that the key comes back exactly as entered, spacing included.
  const std::string value = protection_.Protect("A0 A1 A2 A3 A4 A5").value();
  // This writer has no protection set and writes the already sealed value as it stands, so the
  // test covers only whether such a value survives the file syntax.
  settings::SettingsWriter writer;
  writer.Heading("Wiegand");
  writer.Text("UserKey", value);
  writer.Text("AdminKey", "");
  writer.Heading("KeyManagement");

  const auto section = settings::SettingsSection::Find(writer.text(), "Wiegand");
  ASSERT_TRUE(section);
  const std::optional<std::string> loaded = section->Value("UserKey");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(protection_.Unprotect(*loaded).value(), "A0 A1 A2 A3 A4 A5");
  // An empty entry must load as an empty string, not as a missing one: value() on an empty
  // optional would throw here.
  EXPECT_EQ(protection_.Unprotect(section->Value("AdminKey").value()).value(), "");
}

TEST_F(KeyProtectionTest, WriterProtectsOnlyTheKeyEntriesOfTheirOwnSections) {
  settings::SettingsWriter writer;
  // Set before the first entry, because the text builds up as entries are added and a key written
  // earlier would already stand there in clear.
  writer.ProtectKeysWith(protection_);
  writer.Heading("StandardOperations");
  writer.Text("Sector", "01");
  writer.Text("Key", "A0A1A2A3A4A5");
  writer.Heading("MyD-S");
  writer.Text("AuthData", "040003000000000000000000");  // a key entry only on the DESFire page
  writer.Heading("KeyManagement");
  writer.Text("KeyData", "");
  // No failure recorded also covers the empty KeyData entry, which is written as empty and does
  // not count as a key that could not be sealed.
  ASSERT_FALSE(writer.KeyFailure());
  const std::string& text = writer.text();
  EXPECT_EQ(text.find("A0A1A2A3A4A5"), std::string::npos) << text;
  // Sector and Key share a section, and only Key gets the prefix. The choice depends on section
  // and entry name together, as AuthData shows: it stays clear under this heading.
  EXPECT_NE(text.find("Sector = 01\r\nKey = TWP1:"), std::string::npos) << text;
  EXPECT_NE(text.find("AuthData = 040003000000000000000000\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("KeyData = \r\n"), std::string::npos) << text;
}

TEST_F(KeyProtectionTest, WriterThatCannotProtectWritesNoKeyAndSaysWhy) {
  ASSERT_TRUE(protection_.Protect("A0"));
  ::chmod(KeyFile().c_str(), 0644);
  // A new instance meets the file with mode 0644 and refuses it, so sealing fails for each key
  // this writer is given.
  KeyProtection unsafe(KeyFile());
  settings::SettingsWriter writer;
  writer.ProtectKeysWith(unsafe);
  writer.Heading("Ticketing");
  writer.Text("Key", "A0A1A2A3A4A5");
  writer.Text("Block", "04");
  ASSERT_TRUE(writer.KeyFailure());
  EXPECT_NE(writer.KeyFailure()->message.find("chmod 600"), std::string::npos) << writer.KeyFailure()->message;
  // The key line stays but its value is empty: losing the key is preferred to writing it in clear.
  // Entries after the failure are still written, so the caller has to ask KeyFailure() to learn
  // that something is missing.
  EXPECT_EQ(writer.text(), "[Ticketing]\r\nKey = \r\nBlock = 04\r\n");
}

TEST_F(KeyProtectionTest, SectionUnprotectsKeysAndReportsTheOnesItCannotRead) {
  const std::string sealed = protection_.Protect("A0A1A2A3A4A5").value();
  std::string altered = sealed;
  // Changing the last digit damages the tag, so AdminKey looks sealed but cannot be opened.
  altered.back() = altered.back() == '0' ? '1' : '0';
  // The heading is spelt with odd blanks and capitals on purpose: Find still has to match it to
  // Wiegand. UserSector holds a properly sealed value to show that entries are picked by name and
  // not by the prefix.
  const std::string text = "[ wie GAND ]\r\nUserKey = " + sealed + "\r\nAdminKey = " + altered +
                           "\r\nLoginKey = 7A93D1E6520C\r\nUserSector = " + sealed + "\r\n";
  auto section = settings::SettingsSection::Find(text, "Wiegand");
  ASSERT_TRUE(section);
  std::vector<settings::KeyEntryFailure> failures;
  section->UnprotectKeysWith(protection_, failures);
  EXPECT_EQ(section->Value("userkey"), "A0A1A2A3A4A5");
  // A key that cannot be opened reads as absent, so the caller never receives the sealed text as
  // if it were a key.
  EXPECT_EQ(section->Value("AdminKey"), std::nullopt);
  EXPECT_EQ(section->Value("LoginKey"), "7A93D1E6520C") << "a key in the clear from an older file";
  EXPECT_EQ(section->Value("UserSector"), sealed) << "not a key entry";
  ASSERT_EQ(failures.size(), 1u);
  // The failure names the section as Wiegand, not in the odd spelling of the text.
  EXPECT_EQ(failures[0].section, "Wiegand");
  EXPECT_EQ(failures[0].key, "AdminKey");
  EXPECT_NE(failures[0].error.message.find("cannot be read"), std::string::npos) << failures[0].error.message;
}

// The environment belongs to the whole test process, so both variables are saved before and
// restored after each test. TearDown also runs when an ASSERT ends the test body early.
class DefaultKeyFile : public testing::Test {
 protected:
  void SetUp() override {
    Remember("XDG_CONFIG_HOME", xdg_);
    Remember("HOME", home_);
  }
  void TearDown() override {
    Restore("XDG_CONFIG_HOME", xdg_);
    Restore("HOME", home_);
  }

 private:
  static void Remember(const char* name, std::optional<std::string>& slot) {
    // The text is copied into the optional because the pointer from getenv may become invalid once
    // the variable is set again. A variable that is not set leaves the slot empty, which differs
    // from one set to an empty text.
    if (const char* value = std::getenv(name)) slot = value;
  }
  static void Restore(const char* name, const std::optional<std::string>& slot) {
    if (slot) {
      ::setenv(name, slot->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::optional<std::string> xdg_, home_;
};

TEST_F(DefaultKeyFile, FollowsXdgConfigHomeAndFallsBackToDotConfig) {
  ::setenv("HOME", "/home/engineer", 1);
  ::setenv("XDG_CONFIG_HOME", "/srv/config", 1);
  EXPECT_EQ(KeyProtection::DefaultKeyFilePath().value(), "/srv/config/tagwright/settings.key");

  ::setenv("XDG_CONFIG_HOME", "relative/path", 1);
  // A relative XDG_CONFIG_HOME is ignored as if it were unset, since it would make the key's place
  // depend on the current directory.
  EXPECT_EQ(KeyProtection::DefaultKeyFilePath().value(), "/home/engineer/.config/tagwright/settings.key");

  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(KeyProtection::DefaultKeyFilePath().value(), "/home/engineer/.config/tagwright/settings.key");

  ::unsetenv("HOME");
  // With neither variable there is no base folder, and the call reports failure instead of
  // inventing a path.
  EXPECT_FALSE(KeyProtection::DefaultKeyFilePath());
}

}  // namespace
