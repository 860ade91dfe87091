/*
 * Builds four tables at compile time that map a catalogue number to the text sent on the wire for
 * that command. Each table is written as number and wire pairs, and MakeTable spreads them into an
 * array indexed by number. ReaderModel::Translate looks a command up there when neither an
 * override nor a desktop profile applies. The constexpr data is then copied into the const objects
 * that the header declares.
 */
#include "families/older_wire_tables.h"

#include <initializer_list>

namespace quillon {

namespace {

struct Entry {
  int number;
  ControlWire wire;
};

constexpr ControlWire W(std::string_view text) { return {ControlWireKind::kLiteral, text}; }
// The text is the same "t" as number 23, but the kind makes Translate rewrite the data with the
// ISO header before sending.
constexpr ControlWire kIso{ControlWireKind::kIsoHeader, "t"};

// Starts from a value-initialised table, so unlisted numbers stay at the default entry. If a
// number is listed twice, the later wire wins.
constexpr ControlWireTable MakeTable(std::initializer_list<Entry> entries) {
  ControlWireTable table{};
  for (const Entry& entry : entries) table[static_cast<size_t>(entry.number)] = entry.wire;
  return table;
}

}  // namespace

// Within 36-49, number 45 has no entry.
constexpr ControlWireTable kCardis015WireData = MakeTable({
    {1, W("x")},    {2, W("s")},     {3, W("v")},  {4, W("pon")}, {5, W("poff")}, {6, W("oa")},  {7, W("ob")},
    {8, W("ot")},   {15, W("pr")},   {16, W("pw")}, {17, W("re")}, {18, W("we")},  {19, W("wm")}, {20, W("m")},
    {21, W("m\r")}, {22, W("c")},    {23, W("t")},  {24, W("l")},  {25, W("r")},   {26, W("w")},  {27, W("rv")},
    {28, W("wv")},  {29, W("+")},    {30, W("-")},  {31, W("=")},  {36, kIso},     {37, kIso},    {38, kIso},
    {39, kIso},     {40, kIso},      {41, kIso},    {42, kIso},    {43, kIso},     {44, kIso},    {46, kIso},
    {47, kIso},     {48, kIso},      {49, kIso},
});

// Number 3, which is "v" in the 0.15 table, has no entry here. ReaderIdentify therefore recognises
// this family through "pr".
constexpr ControlWireTable kCardis014WireData = MakeTable({
    {1, W("x")},   {2, W("s")},    {4, W("pon")}, {5, W("poff")}, {15, W("pr")}, {16, W("pw")}, {17, W("re")},
    {18, W("we")}, {19, W("wm")},  {20, W("m")},  {21, W("m\r")}, {22, W("c")},  {23, W("t")},  {24, W("l")},
    {25, W("r")},  {26, W("w")},   {27, W("rv")}, {28, W("wv")},  {29, W("+")},  {30, W("-")},  {31, W("=")},
    {36, kIso},    {38, kIso},     {40, kIso},    {42, kIso},     {44, kIso},    {46, kIso},    {47, kIso},
    {48, kIso},
});

// Numbers and wires pair up differently per family: "oa" is 8 here but 6 in the Cardis 0.15 table,
// so rows cannot be copied across.
constexpr ControlWireTable kNormisWireData = MakeTable({
    {1, W("x")},   {2, W("s")},   {3, W("v")},   {4, W("pon")},  {5, W("poff")}, {6, W("om")},  {7, W("oz")},
    {8, W("oa")},  {9, W("ot")},  {10, W("ov")}, {12, W("oi")},  {13, W("os")},  {14, W("k")},  {15, W("pr")},
    {16, W("pw")}, {17, W("rp")}, {18, W("WP")}, {20, W("m")},   {21, W("m\r")}, {22, W("c")},  {23, W("t")},
    {25, W("r")},  {26, W("w")},  {32, W("dg")}, {33, W("dr")},  {34, W("dn")},
});

// There is no entry for 2, the "s" of the other three tables, and 5 is "p" rather than "poff".
constexpr ControlWireTable kPlurion0WireData = MakeTable({
    {1, W("x")},  {3, W("v")},  {5, W("p")},   {22, W("c")},  {24, W("l")},
    {25, W("r")}, {26, W("w")}, {32, W("dg")}, {33, W("dr")}, {34, W("dn")},
});

const ControlWireTable kCardis015Wire = kCardis015WireData;
const ControlWireTable kCardis014Wire = kCardis014WireData;
const ControlWireTable kNormisWire = kNormisWireData;
const ControlWireTable kPlurion0Wire = kPlurion0WireData;

}  // namespace quillon
