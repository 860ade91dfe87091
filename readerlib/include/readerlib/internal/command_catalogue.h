// The vocabulary of named commands that pages and the terminal use for
// every serial reader, and the wire form of each per firmware family.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace readerlib {

inline constexpr int kCatalogueSize = 50;

// Catalogue numbers the library treats specially.
enum CommandNumber : int {
  kCmdNone = 0,
  kCmdReset = 1,
  kCmdVersion = 3,
  kCmdReadRegister = 17,
  kCmdWriteRegister = 18,
  kCmdMultiselect = 20,
  kCmdIsoFirst = 36,
  kCmdIsoLast = 49,
};

// The catalogue: names by number (entry 0 unused).
inline constexpr std::array<std::string_view, kCatalogueSize + 1> kCatalogue{
    "",
    "reset", "select", "version", "antenna on", "antenna off",
    "use iso14443a", "use iso14443b", "use all", "use tagit", "use iso15693",
    "use icode epc", "use icode", "use sr176", "lock block", "read userport",
    "write userport", "read register", "write register", "write masterkey", "multiselect",
    "multilist", "continuous read", "transfer data", "login", "read block",
    "write block", "read vblock", "write vblock", "inc vblock", "dec vblock",
    "copy vblock", "led green", "led red", "led off", "highspeed select",
    "iso reqa", "iso reqb", "iso wupa", "iso wupb", "iso apdu",
    "iso attrib", "iso hlta", "iso hltb", "iso rats", "iso pps",
    "iso sel1", "iso sel2", "iso sel3", "iso slotmarker", "use icode uid",
};

// The catalogue number of a name (whole name, any letter case), 0 when the
// name is not in the catalogue.
int CommandCode(std::string_view name);

// The number of a name as the catalogue writes it, for tables built at
// compile time: a name outside the catalogue does not compile.
consteval int CatalogueNumber(std::string_view name) {
  for (size_t number = 1; number < kCatalogue.size(); ++number) {
    if (kCatalogue[number] == name) return static_cast<int>(number);
  }
  throw "not a catalogue command name";
}
std::string_view CatalogueName(int number);

// How a family turns one catalogue command into its wire command.
enum class WireKind : uint8_t {
  kUnsupported,  // the translation yields an empty command
  kLiteral,      // the wire command text
  kIsoHeader,    // "t" with the ISO header in front of the data
  kUnchanged,    // the name goes out as its own wire command
};

struct WireCommand {
  WireKind kind = WireKind::kUnsupported;
  std::string_view text;
};

inline constexpr WireCommand Wire(std::string_view text) { return {WireKind::kLiteral, text}; }
inline constexpr WireCommand kIsoWire{WireKind::kIsoHeader, "t"};
inline constexpr WireCommand kSameName{WireKind::kUnchanged, {}};

// Wire commands of one family, indexed by catalogue number (entry 0 unused).
using WireTable = std::array<WireCommand, kCatalogueSize + 1>;

struct WireEntry {
  consteval WireEntry(std::string_view name, WireCommand wire) : number(CatalogueNumber(name)), wire(wire) {}
  int number;
  WireCommand wire;
};

// A table from its supported entries; every other command is unsupported.
constexpr WireTable MakeWireTable(std::initializer_list<WireEntry> entries) {
  WireTable table{};
  for (const WireEntry& entry : entries) table[static_cast<size_t>(entry.number)] = entry.wire;
  return table;
}

}  // namespace readerlib
