// Reading the settings file (".cfg"): finding a page's section in the loaded
// text and looking up its entries.
//
// The file holds one section per page, each a heading "[Name]" followed by
// lines "Key = value". Loading follows the program's long-standing rules,
// which tolerate hand-edited files: the text is cut into pieces at "[" and
// "]"; the first piece that, with its blanks removed, equals the section name
// (letter case ignored) is the heading, and the piece after it is the body.
// The body is cut at "=", CR and LF, empty pieces are skipped, and the pieces
// pair up as key and value with their blanks removed. Because of that a
// hand-written "Key =" with nothing after it takes the next line's key as its
// value, exactly as older versions of the program read it.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/file_io.h"
#include "core/settings/file_result.h"

namespace settings {

class KeyProtection;

// The sections in the order the file holds them.
inline constexpr std::array<std::string_view, 12> kSectionNames = {
    "Register", "StandardOperations", "ISOCommands", "KSW",      "Ticketing", "DESFire",
    "MyD-S",    "Wiegand",            "Firmware",    "JewelTag", "Terminal",  "KeyManagement"};

// Entries whose values are card or reader keys; they are stored protected
// (see key_protection.h).
struct KeyEntry {
  std::string_view section;
  std::string_view key;
};
inline constexpr std::array<KeyEntry, 8> kKeyEntries = {{
    {"StandardOperations", "Key"},
    {"Ticketing", "Key"},
    {"DESFire", "AuthData"},
    {"Wiegand", "UserKey"},
    {"Wiegand", "AdminKey"},
    {"Wiegand", "LoginKey"},
    {"KeyManagement", "LoginKey"},
    {"KeyManagement", "KeyData"},
}};

// True for an entry of kKeyEntries; names compare without regard to case.
bool IsKeyEntry(std::string_view section, std::string_view key);

// Shown when a page's section is missing: loading stops there, and the
// sections read before it stay applied. An empty file is not an error: it
// loads nothing and shows no message.
inline constexpr std::string_view kFailedToOpenDocument = "Failed to open document.";

inline constexpr std::size_t kMaxSettingsFileSize = fileio::kMaxFormatFileSize;

// Reads a settings file into the loaded settings text.
fileio::Result<std::string> ReadSettingsFile(const std::filesystem::path& path);

// A decimal entry as the program reads it: an optional sign and the digits
// before the first other character; 0 when there are none. Values beyond
// the range of int are clamped.
int ParseDecimal(std::string_view text);

// A key entry whose protected value could not be read back.
struct KeyEntryFailure {
  std::string section;
  std::string key;
  fileio::Error error;
};

// The entries of one section of the loaded settings text.
class SettingsSection {
 public:
  // The section named `name`, or nothing when the text has no such heading
  // (the caller then stops loading with kFailedToOpenDocument). A heading
  // that ends the text gives an empty section.
  static std::optional<SettingsSection> Find(std::string_view text, std::string_view name);

  explicit SettingsSection(std::string_view body, std::string_view name = {}) : body_(body), name_(name) {}

  // From now on Value() of a key entry of this section gives the value
  // unprotected. A value that cannot be unprotected (saved under another
  // account, altered) gives nothing, so its control keeps its text, and is
  // added to `failures`. Values in the clear from older files pass as they
  // stand. Without this, values are given as stored.
  void UnprotectKeysWith(KeyProtection& protection, std::vector<KeyEntryFailure>& failures) {
    protection_ = &protection;
    failures_ = &failures;
  }

  // The value of `key` (letter case and blanks ignored) with its blanks
  // removed, or nothing when absent. When the key occurs more than once the
  // last occurrence counts.
  std::optional<std::string> Value(std::string_view key) const;

  // The value of `key` read by ParseDecimal, or nothing when absent.
  std::optional<int> Number(std::string_view key) const;

 private:
  // Each lookup walks the body once. A page looks up a fixed number of
  // keys, so loading stays linear in the file size without building an
  // index whose size an odd file could inflate.
  std::optional<std::string> Unprotected(std::string_view key, std::string stored) const;

  std::string body_;
  std::string name_;
  KeyProtection* protection_ = nullptr;
  std::vector<KeyEntryFailure>* failures_ = nullptr;
};

}  // namespace settings
