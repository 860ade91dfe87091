#include "core/tools/atr_pattern.h"

#include <limits>
#include <string>

namespace atr {

namespace {

// Characters that make a pattern more than a row of character sets.
constexpr std::string_view kOutsideSimpleGrammar = "\\()|+?{}^$]";

struct ParsedSet {
  std::bitset<256> accepted;
  std::size_t end = 0;  // index of the closing "]"
};

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

// A bracket class starting at pattern[open] == '[': single characters and
// ranges, optionally negated with a leading "^". Anything unusual (escapes,
// a "]" right after the opening, an unterminated or reversed range) is left
// to std::regex.
std::optional<ParsedSet> ParseSet(std::string_view pattern, std::size_t open) {
  ParsedSet set;
  std::size_t i = open + 1;
  const bool negated = i < pattern.size() && pattern[i] == '^';
  if (negated) ++i;
  if (i >= pattern.size() || pattern[i] == ']') return std::nullopt;
  for (; i < pattern.size() && pattern[i] != ']'; ++i) {
    const char first = pattern[i];
    if (first == '\\' || first == '[') return std::nullopt;
    const bool range = i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']';
    const char last = range ? pattern[i + 2] : first;
    if (Byte(last) < Byte(first) || last == '\\' || last == '[') return std::nullopt;
    for (unsigned c = Byte(first); c <= Byte(last); ++c) set.accepted.set(c);
    if (range) i += 2;
  }
  if (i >= pattern.size()) return std::nullopt;
  if (negated) set.accepted.flip();
  set.end = i;
  return set;
}

}  // namespace

std::optional<AtrPattern> AtrPattern::Compile(std::string_view pattern) {
  AtrPattern simple;
  if (simple.CompileSimple(pattern)) return simple;
  AtrPattern general;
  try {
    general.m_fallback =
        std::make_shared<const std::regex>(std::string(pattern), std::regex::ECMAScript | std::regex::optimize);
  } catch (const std::regex_error&) {
    return std::nullopt;
  }
  return general;
}

bool AtrPattern::CompileSimple(std::string_view pattern) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (kOutsideSimpleGrammar.find(c) != std::string_view::npos) return false;
    if (c == '*') {
      if (m_atoms.empty() || m_atoms.back().repeated) return false;
      m_atoms.back().repeated = true;
      m_hasRepetition = true;
    } else if (c == '.') {
      m_atoms.push_back({AtomKind::kAny});
    } else if (c == '[') {
      const auto set = ParseSet(pattern, i);
      if (!set || m_sets.size() > std::numeric_limits<uint16_t>::max()) return false;
      m_atoms.push_back({AtomKind::kSet, 0, false, static_cast<uint16_t>(m_sets.size())});
      m_sets.push_back(set->accepted);
      i = set->end;
    } else {
      m_atoms.push_back({AtomKind::kLiteral, c});
    }
  }
  return true;
}

std::optional<std::size_t> AtrPattern::FixedLength() const {
  if (m_fallback || m_hasRepetition) return std::nullopt;
  return m_atoms.size();
}

bool AtrPattern::Matches(std::string_view atrText) const {
  // std::regex recurses once per character: a text of thousands of bytes
  // could exhaust the stack. No real ATR is longer than 33 bytes.
  if (m_fallback) {
    return atrText.size() <= kLongestAtrText && std::regex_match(atrText.begin(), atrText.end(), *m_fallback);
  }
  return m_hasRepetition ? MatchesRepeated(atrText) : MatchesFixed(atrText);
}

bool AtrPattern::Accepts(const Atom& atom, char c) const {
  switch (atom.kind) {
    case AtomKind::kLiteral:
      return atom.literal == c;
    case AtomKind::kAny:
      return c != '\n';
    case AtomKind::kSet:
      return m_sets[atom.set].test(Byte(c));
  }
  return false;
}

bool AtrPattern::MatchesFixed(std::string_view text) const {
  if (text.size() != m_atoms.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!Accepts(m_atoms[i], text[i])) return false;
  }
  return true;
}

// Runs the pattern as a small automaton whose states are the positions
// between atoms, so that repetitions cost one pass over the text and never
// backtrack.
bool AtrPattern::MatchesRepeated(std::string_view text) const {
  const std::size_t count = m_atoms.size();
  std::vector<char> current(count + 1, 0);
  std::vector<char> next(count + 1, 0);
  // A repeated atom may match nothing: its state also stands for the next one.
  auto skipRepeated = [this, count](std::vector<char>& states) {
    for (std::size_t i = 0; i < count; ++i) {
      if (states[i] && m_atoms[i].repeated) states[i + 1] = 1;
    }
  };
  current[0] = 1;
  skipRepeated(current);
  for (const char c : text) {
    std::fill(next.begin(), next.end(), 0);
    bool alive = false;
    for (std::size_t i = 0; i < count; ++i) {
      if (!current[i] || !Accepts(m_atoms[i], c)) continue;
      next[m_atoms[i].repeated ? i : i + 1] = 1;
      alive = true;
    }
    if (!alive) return false;
    skipRepeated(next);
    current.swap(next);
  }
  return current[count] != 0;
}

}  // namespace atr
