// Cutting a text into pieces at separator characters, the way both file
// formats are read: every separator ends a piece, and empty pieces (two
// separators in a row, or one at either end) are skipped.
#pragma once

#include <optional>
#include <string_view>

namespace fileio {

// Takes the next non-empty piece off the front of `rest`, or nothing when
// only separators remain. Walking a whole text this way is linear in its
// length.
inline std::optional<std::string_view> NextPiece(std::string_view& rest, std::string_view separators) {
  const std::size_t start = rest.find_first_not_of(separators);
  if (start == std::string_view::npos) {
    rest = {};
    return std::nullopt;
  }
  const std::size_t end = rest.find_first_of(separators, start);
  const std::string_view piece = rest.substr(start, end == std::string_view::npos ? rest.npos : end - start);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  return piece;
}

}  // namespace fileio
