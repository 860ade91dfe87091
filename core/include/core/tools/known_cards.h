// The system's list of known ATRs (pcsc-tools' smartcard_list.txt or the
// file named by TAGWRIGHT_ATR_LIST) and the lookup of an ATR in it.
//
// The list is read at run time, never shipped: lines starting with "#" are
// comments, a line starting with a tab describes the card of the pattern
// lines above it, any other non-empty line is a pattern (see AtrPattern).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/tools/atr_parser.h"
#include "core/tools/atr_pattern.h"

namespace atr {

// Path of the list installed by pcsc-tools.
inline constexpr const char* kSystemListPath = "/usr/share/pcsc/smartcard_list.txt";
// Environment variable naming another list.
inline constexpr const char* kListVariable = "TAGWRIGHT_ATR_LIST";

class KnownCardList {
 public:
  static KnownCardList FromText(std::string_view text);

  // The description lines (each starting with its tab) of every entry whose
  // pattern matches the whole ATR text ("3B 8F 80 ..."), in list order.
  std::vector<std::string> Describe(std::string_view atrText) const;

  std::size_t EntryCount() const { return m_entries.size(); }
  // Line numbers of patterns that are no valid regular expression; they
  // match nothing.
  const std::vector<std::size_t>& RejectedLines() const { return m_rejectedLines; }

 private:
  struct Entry {
    std::vector<std::string> descriptions;
  };
  struct CompiledPattern {
    AtrPattern pattern;
    std::size_t entry;
  };

  void AddPattern(std::string_view pattern, std::size_t lineNumber);

  std::vector<Entry> m_entries;
  // Patterns of one length are the only candidates for a text of that
  // length; the others are tried for every text.
  std::unordered_map<std::size_t, std::vector<CompiledPattern>> m_byLength;
  std::vector<CompiledPattern> m_anyLength;
  std::vector<std::size_t> m_rejectedLines;
};

// A list as the front ends get it: the list, or why there is none. A missing
// system list is no problem (no list, no message); a list named by the
// environment that cannot be read, or a system list that exists but cannot
// be read, is.
struct KnownCardSource {
  std::optional<KnownCardList> list;
  std::string problem;  // empty: nothing to report
};

// Reads the list at `path`. With `mustExist` a missing file is a problem.
KnownCardSource LoadKnownCards(const std::filesystem::path& path, bool mustExist);

// The list of this run: the file named by TAGWRIGHT_ATR_LIST, else the
// system list. Read on the first call only.
const KnownCardSource& SystemKnownCards();

// The ATR as the list's patterns see it: upper-case hexadecimal pairs
// separated by blanks.
std::string AtrText(std::string_view atrBytes);

// Appends the known-card section for the ATR: an empty line, the heading
// "Known cards" and the description lines of every matching entry (or the
// problem with the list, in red). Nothing for an ATR without bytes or when
// there is neither a list nor a problem.
void AppendKnownCards(Result& result, std::string_view atrBytes, const KnownCardSource& source);

// ParseAtr followed by the known-card section: what both front ends show.
Result ParseAtrWithKnownCards(std::string_view fieldText, const KnownCardSource& source);

}  // namespace atr
