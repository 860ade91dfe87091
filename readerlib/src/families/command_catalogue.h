// The vocabulary of named commands that pages and the terminal use for
// every serial reader, and the wire form of each per firmware family.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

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

// The catalogue number of a name (whole name, any letter case), 0 when the
// name is not in the catalogue.
int CommandCode(std::string_view name);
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
  int number;
  WireCommand wire;
};

// A table from its supported entries; every other command is unsupported.
constexpr WireTable MakeWireTable(std::initializer_list<WireEntry> entries) {
  WireTable table{};
  for (const WireEntry& entry : entries) table[static_cast<size_t>(entry.number)] = entry.wire;
  return table;
}
