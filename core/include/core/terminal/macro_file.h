// The macro file "Tagwright.mac" and the table of macros it holds.
//
// A macro key is folder name, ":", macro name. The file holds one record per
// macro: "[key]", then each command line, then an empty line, every line
// ended by CR LF. Reading cuts the text at every "[" and "]" (no empty
// pieces) and pairs the pieces as key and body; the body's non-empty lines
// are the macro's command lines. So command lines and keys cannot contain
// "[" or "]", blank lines between commands vanish, and text before the first
// "[" is read as a key, as in every earlier version of the program.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/file_result.h"

namespace macros {

inline constexpr std::string_view kMacroFileName = "Tagwright.mac";

// The folder under which the macro editor shows a macro whose key has no ":".
inline constexpr std::string_view kOtherFolder = "Other";

// A macro's command lines; nothing for a macro without lines.
using MacroLines = std::optional<std::vector<std::string>>;

// Macro key -> command lines. Ordered, so that the file is written the same
// way every time.
using MacroTable = std::map<std::string, MacroLines, std::less<>>;

// The macro file in `directory` (the working directory at start-up).
std::filesystem::path MacroFilePath(const std::filesystem::path& directory);

// The table held by a macro file's text. A key that occurs twice keeps its
// later record.
MacroTable ParseMacroText(std::string_view text);

// The file text of `table`. Fails, naming the macro, when a key is empty or
// contains "[" or "]", or a command line contains "[", "]", CR or LF: written
// as it is, such an entry would not read back and would garble the records
// after it.
fileio::Result<std::string> FormatMacroText(const MacroTable& table);

// Reads the macro file. A missing file gives an empty table; a file that
// cannot be read, or is larger than fileio::kMaxFormatFileSize, gives an
// error.
fileio::Result<MacroTable> ReadMacroFile(const std::filesystem::path& path);

// Writes `table` to the macro file, replacing it atomically.
fileio::Status WriteMacroFile(const std::filesystem::path& path, const MacroTable& table);

// The table as the macro editor receives it: every key without ":" moves to
// the folder "Other" ("Demo" becomes "Other:Demo"). When both forms exist,
// the entry that was already in the folder is kept.
MacroTable WithFolders(const MacroTable& table);

}  // namespace macros
