// The macro file: any text is read into a macro table; a table that can be
// written reads back unchanged, so a saved macro file never loses or
// garbles a macro.
#include "core/terminal/macro_file.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const macros::MacroTable table = macros::ParseMacroText(text);
  macros::WithFolders(table);
  const auto formatted = macros::FormatMacroText(table);
  if (!formatted) return 0;
  if (macros::ParseMacroText(formatted.value()) != table) __builtin_trap();
  return 0;
}
