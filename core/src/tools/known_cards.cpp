/*
 * Looks up an ATR in a text list of known cards and appends the descriptions found to a parse
 * result. Loading splits the text into entries, compiles each pattern and files it by the text
 * length it can match. A lookup turns the ATR bytes into spaced hex, tries the patterns of that
 * length and those of variable length, and maps hits back to entries by index. A KnownCardSource
 * holds a list or a problem text; with neither, nothing is shown.
 */
#include "core/tools/known_cards.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "core/hex/hex_convert.h"
#include "core/settings/file_io.h"

namespace atr {

namespace {

// The system list is a little over half a megabyte; anything far larger is
// not a list of ATRs.
constexpr std::size_t kMaxListSize = 64u * 1024u * 1024u;

constexpr char kComment = '#';
constexpr char kDescriptionMark = '\t';

// Only the end is trimmed, since a tab at the front marks a description. A line of blanks alone
// becomes empty and is skipped.
std::string_view WithoutTrailingSpace(std::string_view line) {
  const auto end = line.find_last_not_of(" \t\r");
  return end == std::string_view::npos ? std::string_view{} : line.substr(0, end + 1);
}

}  // namespace

KnownCardList KnownCardList::FromText(std::string_view text) {
  KnownCardList list;
  bool entryHasDescription = true;  // the next pattern starts a new entry
  std::size_t lineNumber = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = WithoutTrailingSpace(text.substr(start, end - start));
    start = end + 1;
    ++lineNumber;
    // Skipped lines leave entryHasDescription as it is, so a comment between two patterns does not
    // split their entry.
    if (line.empty() || line.front() == kComment) continue;
    if (line.front() == kDescriptionMark) {
      if (list.m_entries.empty()) continue;  // a description before any pattern describes nothing
      list.m_entries.back().descriptions.emplace_back(line);
      entryHasDescription = true;
      continue;
    }
    // Pattern lines that follow each other share the descriptions below them.
    if (entryHasDescription) list.m_entries.emplace_back();
    entryHasDescription = false;
    // The entry exists before its pattern is compiled, so descriptions below a rejected pattern do
    // not slip into the entry above.
    list.AddPattern(line, lineNumber);
  }
  return list;
}

void KnownCardList::AddPattern(std::string_view pattern, std::size_t lineNumber) {
  std::optional<AtrPattern> compiled = AtrPattern::Compile(pattern);
  if (!compiled) {
    m_rejectedLines.push_back(lineNumber);
    return;
  }
  const std::size_t entry = m_entries.size() - 1;
  if (const auto length = compiled->FixedLength()) {
    m_byLength[*length].push_back({std::move(*compiled), entry});
  } else {
    m_anyLength.push_back({std::move(*compiled), entry});
  }
}

std::vector<std::string> KnownCardList::Describe(std::string_view atrText) const {
  std::vector<std::size_t> matching;
  auto collect = [&matching, atrText](const std::vector<CompiledPattern>& patterns) {
    for (const CompiledPattern& candidate : patterns) {
      if (candidate.pattern.Matches(atrText)) matching.push_back(candidate.entry);
    }
  };
  if (const auto sameLength = m_byLength.find(atrText.size()); sameLength != m_byLength.end()) {
    collect(sameLength->second);
  }
  collect(m_anyLength);
  // Several patterns of one entry can match. Sorting and dropping repeats gives each entry once,
  // in file order: hits 4, 1, 4 become 1, 4.
  std::sort(matching.begin(), matching.end());
  matching.erase(std::unique(matching.begin(), matching.end()), matching.end());
  std::vector<std::string> descriptions;
  for (const std::size_t entry : matching) {
    const auto& lines = m_entries[entry].descriptions;
    descriptions.insert(descriptions.end(), lines.begin(), lines.end());
  }
  return descriptions;
}

KnownCardSource LoadKnownCards(const std::filesystem::path& path, bool mustExist) {
  auto text = fileio::ReadWholeFile(path, kMaxListSize);
  if (!text.ok()) {
    // A missing optional list yields neither list nor problem, which AppendKnownCards takes as
    // nothing to show.
    if (!mustExist && text.failure().systemError == ENOENT) return {};
    return {std::nullopt, "The list of known cards could not be read: " + text.error()};
  }
  return {KnownCardList::FromText(text.value()), {}};
}

const KnownCardSource& SystemKnownCards() {
  // Built on the first call and kept, so later changes to the variable or the file have no effect.
  // An empty variable counts as unset.
  static const KnownCardSource source = [] {
    const char* named = std::getenv(kListVariable);
    return named && *named ? LoadKnownCards(named, true) : LoadKnownCards(kSystemListPath, false);
  }();
  return source;
}

// Bytes are separated by one space, so n bytes give 3n - 1 characters: 2 bytes give 5. List
// patterns must be spelled the same way to match.
std::string AtrText(std::string_view atrBytes) {
  std::string text;
  for (const char byte : atrBytes) {
    if (!text.empty()) text += ' ';
    text += ByteToHex(static_cast<uint8_t>(byte));
  }
  return text;
}

void AppendKnownCards(Result& result, std::string_view atrBytes, const KnownCardSource& source) {
  if (atrBytes.empty() || (!source.list && source.problem.empty())) return;
  result.push_back({});
  result.push_back({"Known cards", LineKind::kHeading});
  if (!source.list) {
    // The tab lines the message up with descriptions, which keep their leading tab.
    result.push_back({"\t" + source.problem, LineKind::kError});
    return;
  }
  for (std::string& description : source.list->Describe(AtrText(atrBytes))) {
    result.push_back({std::move(description), LineKind::kDecoded});
  }
}

Result ParseAtrWithKnownCards(std::string_view fieldText, const KnownCardSource& source) {
  Result result = ParseAtr(fieldText);
  AppendKnownCards(result, AtrBytes(fieldText), source);
  return result;
}

}  // namespace atr
