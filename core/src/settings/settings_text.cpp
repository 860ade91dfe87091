/*
 * Looks up sections and entries in settings text of the form "[section]" with "key = value" lines,
 * and returns values as text or numbers. The text is cut at separator characters: Find takes the
 * piece after the matching heading as the body, and Value reads the body's pieces as alternating
 * keys and values. If a protection object is set, entries listed in kKeyEntries are decrypted on
 * the way out; a failure is added to failures_ and the entry then looks missing.
 */
#include "core/settings/settings_text.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include "core/settings/key_protection.h"
#include "core/settings/text_pieces.h"

namespace settings {
namespace {

constexpr std::string_view kHeadingSeparators = "[]";
constexpr std::string_view kEntrySeparators = "=\r\n";

// Limited to ASCII, so that the result does not depend on the locale.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

// Compares `piece` with its blanks removed to `name`, ignoring letter case,
// without copying the piece (a body piece can be large).
bool MatchesWithoutBlanks(std::string_view piece, std::string_view name) {
  std::size_t matched = 0;
  for (char c : piece) {
    if (c == ' ') continue;
    // The size test must come first; it ends the comparison before name[matched] could be read
    // past the end.
    if (matched == name.size() || AsciiLower(c) != AsciiLower(name[matched])) return false;
    ++matched;
  }
  return matched == name.size();
}

std::string WithoutBlanks(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  std::ranges::copy_if(text, std::back_inserter(result), [](char c) { return c != ' '; });
  return result;
}

bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

bool IsKeyEntry(std::string_view section, std::string_view key) {
  return std::ranges::any_of(kKeyEntries, [&](const KeyEntry& entry) {
    return EqualsIgnoringCase(entry.section, section) && EqualsIgnoringCase(entry.key, key);
  });
}

fileio::Result<std::string> ReadSettingsFile(const std::filesystem::path& path) {
  return fileio::ReadWholeFile(path, kMaxSettingsFileSize);
}

// Reads leading white space, one optional sign and digits up to the first other character: "12ab"
// gives 12, and text without digits gives 0.
int ParseDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsAsciiSpace(text[i])) ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  long long magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // The cap lies one above INT_MAX, so endless digits cannot overflow while -2147483648 can
    // still be formed. Positive values are cut to 2147483647 afterwards.
    magnitude = std::min(magnitude * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
  }
  const long long value = negative ? -magnitude : std::min(magnitude, static_cast<long long>(INT_MAX));
  return static_cast<int>(value);
}

std::optional<SettingsSection> SettingsSection::Find(std::string_view text, std::string_view name) {
  std::string_view rest = text;
  while (const std::optional<std::string_view> piece = fileio::NextPiece(rest, kHeadingSeparators)) {
    if (MatchesWithoutBlanks(*piece, name)) {
      // The first match wins. A heading at the very end of the text gets an empty body.
      return SettingsSection(fileio::NextPiece(rest, kHeadingSeparators).value_or(std::string_view{}), name);
    }
  }
  return std::nullopt;
}

std::optional<std::string> SettingsSection::Value(std::string_view key) const {
  std::optional<std::string_view> found;
  std::string_view rest = body_;
  while (const std::optional<std::string_view> candidate = fileio::NextPiece(rest, kEntrySeparators)) {
    const std::optional<std::string_view> value = fileio::NextPiece(rest, kEntrySeparators);
    if (!value) break;
    // The loop runs on after a match, so the last of several equal keys counts.
    if (MatchesWithoutBlanks(*candidate, key)) found = value;
  }
  if (!found) return std::nullopt;
  // Blanks inside the value go as well, not just those around it, and they go before decryption.
  std::string value = WithoutBlanks(*found);
  if (protection_ && IsKeyEntry(name_, key)) return Unprotected(key, std::move(value));
  return value;
}

// Called only with protection_ set, and it writes through failures_, so both pointers must be set
// together.
std::optional<std::string> SettingsSection::Unprotected(std::string_view key, std::string stored) const {
  fileio::Result<std::string> plain = protection_->Unprotect(stored);
  if (plain) return std::move(plain).value();
  failures_->push_back({name_, std::string(key), plain.failure()});
  return std::nullopt;
}

std::optional<int> SettingsSection::Number(std::string_view key) const {
  const std::optional<std::string> value = Value(key);
  if (!value) return std::nullopt;
  return ParseDecimal(*value);
}

}  // namespace settings
