// Writing the settings file (".cfg"): each page appends its own section with
// a heading and one call per entry, producing the exact bytes older versions
// of the program wrote and read: "[Name]" lines, "Key = value" lines with a
// blank on both sides of "=", numbers as plain decimals, register values as
// two upper-case hexadecimal digits, every line ended by CR LF.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings/file_result.h"

namespace settings {

class KeyProtection;

class SettingsWriter {
 public:
  // From now on the values of key entries (kKeyEntries of settings_text.h)
  // are written protected. Without this the writer takes every value as
  // given, which suits values that are protected already.
  void ProtectKeysWith(KeyProtection& protection) { protection_ = &protection; }

  // "[Name]"
  void Heading(std::string_view section);

  // "Key = text". An empty text still gets the blank after "=", which is what
  // makes an empty value read back as empty. Characters the format cannot
  // carry ("[", "]", "=", CR, LF) are left out: kept, they would split the
  // entry on loading and hide the sections after it. A key entry of the
  // current section is protected when ProtectKeysWith was called.
  void Text(std::string_view key, std::string_view value);

  // "Key = 12", also for check states (0, 1) and list indexes (-1 = none).
  void Number(std::string_view key, int value);

  // "Key = 0A", for register values.
  void HexByte(std::string_view key, std::uint8_t value);

  // An empty line, where a section's layout has one.
  void EmptyLine();

  const std::string& text() const { return text_; }

  // The first key entry that could not be protected; it was written with an
  // empty value, so a text with a failure must not be saved.
  const std::optional<fileio::Error>& KeyFailure() const { return keyFailure_; }

 private:
  void Entry(std::string_view key, std::string_view value);
  void ProtectedEntry(std::string_view key, std::string_view plain);

  std::string text_;
  std::string section_;
  KeyProtection* protection_ = nullptr;
  std::optional<fileio::Error> keyFailure_;
};

}  // namespace settings
