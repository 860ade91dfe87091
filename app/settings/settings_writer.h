// Writing the settings file (".cfg"): each page appends its own section with
// a heading and one call per entry, producing the exact bytes older versions
// of the program wrote and read: "[Name]" lines, "Key = value" lines with a
// blank on both sides of "=", numbers as plain decimals, register values as
// two upper-case hexadecimal digits, every line ended by CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace settings {

class SettingsWriter {
 public:
  // "[Name]"
  void Heading(std::string_view section);

  // "Key = text". An empty text still gets the blank after "=", which is what
  // makes an empty value read back as empty. Characters the format cannot
  // carry ("[", "]", "=", CR, LF) are left out: kept, they would split the
  // entry on loading and hide the sections after it.
  void Text(std::string_view key, std::string_view value);

  // "Key = 12", also for check states (0, 1) and list indexes (-1 = none).
  void Number(std::string_view key, int value);

  // "Key = 0A", for register values.
  void HexByte(std::string_view key, std::uint8_t value);

  // An empty line, where a section's layout has one.
  void EmptyLine();

  const std::string& text() const { return text_; }

 private:
  void Entry(std::string_view key, std::string_view value);

  std::string text_;
};

}  // namespace settings
