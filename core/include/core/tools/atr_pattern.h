// One pattern of a list of known ATRs: a regular expression over the ATR
// written as upper-case hexadecimal pairs separated by blanks ("3B 8F 80 ..."),
// matched against the whole text.
//
// Lists hold thousands of patterns and nearly all of them are fixed-length
// runs of hexadecimal digits, dots, blanks and a few bracket classes. Those
// are compiled into a row of character sets and compared position by
// position; a trailing "*" after any of them is simulated as well. Only a
// pattern that uses anything else (groups, alternatives, other quantifiers,
// escapes, anchors) falls back to std::regex.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <regex>
#include <string_view>
#include <vector>

namespace atr {

// The text of the longest ATR ISO/IEC 7816-3 allows: TS and 32 bytes.
inline constexpr std::size_t kLongestAtrText = 33 * 3 - 1;

class AtrPattern {
 public:
  // Compiles `pattern`; nullopt when it is no valid regular expression.
  static std::optional<AtrPattern> Compile(std::string_view pattern);

  // Whether the pattern matches the whole of `atrText`. Patterns that need
  // std::regex match no text longer than kLongestAtrText.
  bool Matches(std::string_view atrText) const;

  // The length of every text the pattern can match, when it has one: the
  // list indexes such patterns by it and tries only those of the text's
  // length.
  std::optional<std::size_t> FixedLength() const;

 private:
  using CharacterSet = std::bitset<256>;
  enum class AtomKind : uint8_t { kLiteral, kAny, kSet };
  // Kept small: a list holds a few hundred thousand atoms.
  struct Atom {
    AtomKind kind = AtomKind::kLiteral;
    char literal = 0;
    bool repeated = false;  // followed by "*": zero or more
    uint16_t set = 0;       // index into m_sets for kSet
  };

  // Fills the atoms; false when the pattern is outside the simple grammar.
  bool CompileSimple(std::string_view pattern);
  bool Accepts(const Atom& atom, char c) const;

  bool MatchesFixed(std::string_view text) const;
  bool MatchesRepeated(std::string_view text) const;

  std::vector<Atom> m_atoms;
  std::vector<CharacterSet> m_sets;
  bool m_hasRepetition = false;
  std::shared_ptr<const std::regex> m_fallback;  // set for patterns outside the simple grammar
};

}  // namespace atr
