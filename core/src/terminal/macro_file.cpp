/*
 * Converts a table of macros to text and back, and stores that text in a file. Each record is
 * "[name]" followed by the command lines; a macro without lines is held as nullopt. Reading splits
 * at brackets and line breaks and knows no escapes, so writing first checks that names and lines
 * contain none of them. WithFolders derives a table in which each name has a part before a colon.
 */
#include "core/terminal/macro_file.h"

#include <algorithm>
#include <cerrno>

#include "core/settings/file_io.h"
#include "core/settings/text_pieces.h"

namespace macros {
namespace {

constexpr std::string_view kRecordSeparators = "[]";
constexpr std::string_view kLineSeparators = "\r\n";
constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
constexpr std::string_view kLineEnd = "\r\n";

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

MacroLines LinesOf(std::string_view body) {
  std::vector<std::string> lines;
  while (const std::optional<std::string_view> line = fileio::NextPiece(body, kLineSeparators)) {
    lines.emplace_back(*line);
  }
  // A body without lines becomes nullopt and not an empty list, so it matches what AppendRecord
  // writes for nullopt.
  if (lines.empty()) return std::nullopt;
  return lines;
}

fileio::Status CheckWritable(const std::string& key, const MacroLines& lines) {
  // ParseMacroText would take a bracket in the name as the end of a piece, and every record after
  // it would be read wrongly.
  if (key.empty() || key.find_first_of(kRecordSeparators) != std::string::npos) {
    return fileio::Error{"The macro name \"" + key + "\" cannot be stored: it is empty or contains \"[\" or \"]\"."};
  }
  const auto unstorable = [](const std::string& line) { return line.find_first_of("[]\r\n") != std::string::npos; };
  if (lines && std::ranges::any_of(*lines, unstorable)) {
    return fileio::Error{"The macro \"" + key +
                         "\" cannot be stored: a command line contains \"[\", \"]\" or a line break."};
  }
  return fileio::Ok();
}

void AppendRecord(std::string& text, const std::string& key, const MacroLines& lines) {
  text += '[';
  text += key;
  text += ']';
  text += kLineEnd;
  if (lines) {
    for (const std::string& line : *lines) {
      text += line;
      text += kLineEnd;
    }
  }
  // The blank line only separates records and is trimmed away on reading: the macro "a" with the
  // line "x" is written as "[a]", "x" and an empty line.
  text += kLineEnd;
}

}  // namespace

std::filesystem::path MacroFilePath(const std::filesystem::path& directory) { return directory / kMacroFileName; }

MacroTable ParseMacroText(std::string_view text) {
  MacroTable table;
  std::string_view rest = text;
  while (const std::optional<std::string_view> key = fileio::NextPiece(rest, kRecordSeparators)) {
    const std::optional<std::string_view> body = fileio::NextPiece(rest, kRecordSeparators);
    // If a name occurs twice, the later record replaces the earlier one. A heading at the end of
    // the text has no body and gives nullopt.
    table.insert_or_assign(std::string(Trimmed(*key)), LinesOf(Trimmed(body.value_or(std::string_view{}))));
  }
  return table;
}

fileio::Result<std::string> FormatMacroText(const MacroTable& table) {
  std::string text;
  for (const auto& [key, lines] : table) {
    if (fileio::Status writable = CheckWritable(key, lines); !writable) return writable.failure();
    AppendRecord(text, key, lines);
  }
  return text;
}

fileio::Result<MacroTable> ReadMacroFile(const std::filesystem::path& path) {
  fileio::Result<std::string> text = fileio::ReadWholeFile(path, fileio::kMaxFormatFileSize);
  if (!text) {
    // A file that does not exist yet counts as an empty table; any other failure is passed on.
    if (text.failure().systemError == ENOENT) return MacroTable{};
    return text.failure();
  }
  return ParseMacroText(text.value());
}

fileio::Status WriteMacroFile(const std::filesystem::path& path, const MacroTable& table) {
  fileio::Result<std::string> text = FormatMacroText(table);
  // The whole text is formatted before the file is touched, so a single macro that cannot be
  // stored leaves the old file as it was.
  if (!text) return text.failure();
  return fileio::WriteFileAtomically(path, text.value());
}

// Names that already have a folder go in first, and try_emplace does not overwrite. If "b" and the
// same name under kOtherFolder both exist, the one with the explicit folder is therefore kept.
MacroTable WithFolders(const MacroTable& table) {
  MacroTable folded;
  for (const auto& [key, lines] : table) {
    if (key.find(':') != std::string::npos) folded.insert_or_assign(key, lines);
  }
  for (const auto& [key, lines] : table) {
    if (key.find(':') == std::string::npos) folded.try_emplace(std::string(kOtherFolder) + ":" + key, lines);
  }
  return folded;
}

}  // namespace macros
