/*
 * Carries out the "card desfire-..." commands on the card in a reader's field: it describes the
 * card, creates an application or sets one key. Each command first makes sure that the card is a
 * DESFire card, then parses its arguments, and touches the card's data last. The functions are
 * called through the card verb table in control_commands.cpp, with the verb itself already
 * removed.
 */
#include "control/desfire_control.h"

#include <charconv>

#include "cards/desfire_card.h"
#include "hex_text.h"
#include "reader/simulated_reader.h"

namespace sim {

namespace {

using Result = ControlCommands::Result;
using Words = std::span<const std::string>;

constexpr size_t kMaxKeys = 14;

Result Ok(std::string text = {}) { return {true, std::move(text)}; }
Result Error(std::string message) { return {false, std::move(message)}; }

// The cast gives null for an empty field as well as for another type of card, so callers need one
// test and one message for both.
DesfireCard* DesfireIn(SimulatedReader& reader) { return dynamic_cast<DesfireCard*>(reader.Field().CardInside()); }

// 000000 parses like any other AID. The callers treat it differently: creating an application
// refuses it, while setting a key takes it as the master level.
std::optional<Aid> AidFrom(const std::string& text) {
  const auto bytes = ParseHex(text);
  if (!bytes || bytes->size() != 3) return std::nullopt;
  return Aid{(*bytes)[0], (*bytes)[1], (*bytes)[2]};
}

std::optional<DesfireKey> KeyFrom(const std::string& text) {
  const auto bytes = ParseHex(text);
  if (!bytes || bytes->size() != kDesfireKeySize) return std::nullopt;
  return ToKey(*bytes);
}

std::optional<size_t> Count(const std::string& text) {
  size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

Result DesfireDump(SimulatedReader& reader, Words) {
  DesfireCard* card = DesfireIn(reader);
  if (!card) return Error("no DESFire card in the field");
  return Ok(card->Picc().Describe());
}

Result DesfireApplicationCreate(SimulatedReader& reader, Words words) {
  DesfireCard* card = DesfireIn(reader);
  if (!card) return Error("no DESFire card in the field");
  if (words.size() != 3 && words.size() != 4) return Error("usage: card desfire-app AID SETTINGS KEYS [KEY]");
  const auto aid = AidFrom(words[0]);
  const auto settings = ParseHexByte(words[1]);
  const auto keys = Count(words[2]);
  // A missing KEY gives a default key, but a KEY that does not parse leaves this empty, so a
  // typing error is reported below instead of being replaced by the default.
  const auto key = words.size() == 4 ? KeyFrom(words[3]) : std::optional<DesfireKey>(DesfireKey{});
  if (!aid || *aid == Aid{} || !settings || !keys || *keys == 0 || *keys > kMaxKeys || !key) {
    return Error("card desfire-app takes an AID (6 hex digits, not 000000), settings (2 hex digits), 1-14 keys "
                 "and a key of 32 hex digits");
  }
  DesfirePicc& picc = card->Picc();
  if (picc.CreateApplication(*aid, *settings, *keys) != DesfireStatus::kOk) {
    return Error("the application exists already or the card has no room for it");
  }
  DesfireApplication* application = picc.Find(*aid);
  // Find is not tested for null because the creation just succeeded. Key numbers start at 0, so
  // KEYS of 3 sets keys 0, 1 and 2 to the same value.
  for (size_t number = 0; number < *keys; ++number) application->SetKey(number, *key);
  return Ok();
}

Result DesfireKeySet(SimulatedReader& reader, Words words) {
  DesfireCard* card = DesfireIn(reader);
  if (!card) return Error("no DESFire card in the field");
  if (words.size() != 3) return Error("usage: card desfire-key AID N KEY");
  const auto aid = AidFrom(words[0]);
  const auto number = Count(words[1]);
  const auto key = KeyFrom(words[2]);
  if (!aid || !number || !key) return Error("card desfire-key takes an AID (6 hex digits), a key number and a key of 32 hex digits");
  DesfirePicc& picc = card->Picc();
  DesfireApplication* application = *aid == Aid{} ? &picc.Master() : picc.Find(*aid);
  if (!application) return Error("no application " + words[0]);
  // The valid numbers depend on the application, so the range is checked here and not during
  // parsing.
  if (!application->HasKey(*number)) return Error("the application has no key " + words[1]);
  application->SetKey(*number, *key);
  return Ok();
}

}  // namespace sim
