/*
 * Carries out the "sam ..." commands on the SAM slot of one reader. SamCommand picks a verb by the
 * first word and passes on the rest. Inserting builds a new simulated SAM from the given items,
 * while the two entry commands work directly on the state of the SAM in the slot.
 */
#include "control/sam_control.h"

#include <array>

#include "families/family_registry.h"
#include "hex_text.h"
#include "reader/simulated_reader.h"
#include "sim_options.h"

namespace sim {

namespace {

using Result = ControlCommands::Result;
using Words = std::span<const std::string>;

Result Ok(std::string text = {}) { return {true, std::move(text)}; }
Result Error(std::string message) { return {false, std::move(message)}; }

Result Insert(SimulatedReader& reader, Words words) {
  if (!HasSamSlot(reader.Family())) return Error("this reader has no SAM slot");
  std::string items;
  // ParseSamItems takes one string, so the words are joined with colons: "a b c" becomes "a:b:c".
  // The slot is touched after the items have parsed, so bad items leave it unchanged.
  for (const std::string& word : words) items += (items.empty() ? "" : ":") + word;
  std::string error;
  const auto config = ParseSamItems(items, error);
  if (!config) return Error(error);
  reader.Sam().Insert(std::make_unique<SimulatedSam>(*config));
  return Ok();
}

Result Remove(SimulatedReader& reader, Words) {
  reader.Sam().Remove();
  return Ok();
}

// Null covers an empty slot, a number that is not two hexadecimal digits and an entry the SAM does
// not have, hence the combined message in the callers. The result points into the SAM's own state,
// so SetEntry changes the SAM by assigning through it.
SamKeyEntry* EntryOf(SimulatedReader& reader, const std::string& number) {
  SimulatedSam* sam = reader.Sam().SamInside();
  const auto index = ParseHexByte(number);
  if (!sam || !index) return nullptr;
  return sam->State().KeyEntry(*index);
}

Result GetEntry(SimulatedReader& reader, Words words) {
  if (words.size() != 1) return Error("usage: sam get-entry NN");
  const SamKeyEntry* entry = EntryOf(reader, words[0]);
  if (!entry) return Error("no SAM in the slot, or no key entry " + words[0]);
  return Ok(HexString(entry->ToBytes()));
}

Result SetEntry(SimulatedReader& reader, Words words) {
  if (words.size() != 2) return Error("usage: sam set-entry NN HEX");
  SamKeyEntry* entry = EntryOf(reader, words[0]);
  if (!entry) return Error("no SAM in the slot, or no key entry " + words[0]);
  const auto bytes = ParseHex(words[1]);
  // The length is checked before the assignment, so a short or malformed value leaves the old
  // entry in place.
  if (!bytes || bytes->size() != kSamKeyEntrySize) return Error("a key entry is 59 bytes (118 hexadecimal digits)");
  *entry = SamKeyEntry::FromBytes(*bytes);
  return Ok();
}

struct SamVerb {
  std::string_view name;
  Result (*run)(SimulatedReader&, Words);
};

constexpr std::array<SamVerb, 4> kSamVerbs = {{
    {"insert", Insert},
    {"remove", Remove},
    {"get-entry", GetEntry},
    {"set-entry", SetEntry},
}};

}  // namespace

Result SamCommand(SimulatedReader& reader, Words words) {
  if (words.empty()) return Error("usage: sam insert|remove|get-entry|set-entry ...");
  for (const SamVerb& verb : kSamVerbs) {
    if (verb.name == words[0]) return verb.run(reader, words.subspan(1));
  }
  return Error("unknown sam command: " + words[0]);
}

}  // namespace sim
