/*
 * Turns one line of control text into an action on a simulated reader, its card, its SAM or the
 * line output, and returns a result that prints as one reply line. Execute picks a handler by the
 * first word and passes on the rest; the reader and card handlers repeat that step with tables of
 * their own. Commands that name no station go to the first reader on the bus. The handlers here
 * check their arguments before they change anything, so a rejected command leaves the simulator as
 * it was.
 */
#include "control/control_commands.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <sstream>

#include "cards/card_factory.h"
#include "control/desfire_control.h"
#include "control/sam_control.h"
#include "hex_text.h"
#include "line/bus.h"
#include "line/line_output.h"

namespace sim {

namespace {

using Result = ControlCommands::Result;
using Words = std::span<const std::string>;

Result Ok(std::string text = {}) { return {true, std::move(text)}; }
Result Error(std::string message) { return {false, std::move(message)}; }

// Any run of whitespace separates two words, so no argument can contain a space, and a blank line
// gives an empty list.
std::vector<std::string> SplitWords(std::string_view line) {
  std::vector<std::string> words;
  std::istringstream stream{std::string(line)};
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// The number must fill the whole text: from_chars skips no blanks and takes no plus sign, and the
// end check refuses trailing characters. "12x", "+5", "-1", an empty word and a value too large
// for long all give nullopt.
std::optional<long> DecimalNumber(std::string_view text) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

std::optional<bool> OnOff(std::string_view text) {
  if (text == "on") return true;
  if (text == "off") return false;
  return std::nullopt;
}

// "key=value" words after the command words.
std::optional<std::string> Option(Words words, std::string_view key) {
  // The first match wins. For the key "uid" the '=' must be at index 3 and the value starts at
  // index 4: "uid=04A1" gives "04A1", "uidx=1" does not match, and "uid=" gives an empty value
  // rather than none.
  for (const std::string& word : words) {
    if (word.size() > key.size() && word.starts_with(key) && word[key.size()] == '=') {
      return word.substr(key.size() + 1);
    }
  }
  return std::nullopt;
}

Card* CardOrNull(SimulatedReader& reader) { return reader.Field().CardInside(); }

// Blocks count from 0, so a card with 64 blocks accepts 0 to 63. The comparison is made on the
// long, before the cast to int, so a huge number cannot wrap round to a valid block.
std::optional<int> BlockNumber(const Card& card, std::string_view text) {
  const auto block = DecimalNumber(text);
  if (!block || *block >= card.BlockCount()) return std::nullopt;
  return static_cast<int>(*block);
}

Result CardPresent(SimulatedReader& reader, Words words) {
  if (words.empty()) return Error("usage: card present TYPE [uid=HEX]");
  std::string error;
  // A missing uid= reaches MakeCard as an empty string. MakeCard decides whether type and UID are
  // acceptable; a null card means its text in `error` becomes the reply, and the field keeps what
  // it held.
  auto card = MakeCard(words[0], Option(words.subspan(1), "uid").value_or(""), error);
  if (!card) return Error(error);
  reader.Field().Insert(std::move(card));
  return Ok();
}

Result CardLeaveAfter(SimulatedReader& reader, Words words) {
  const auto commands = words.empty() ? std::nullopt : DecimalNumber(words[0]);
  if (!commands) return Error("usage: card leave-after N");
  reader.Field().LeaveAfter(static_cast<int>(*commands));
  return Ok();
}

Result CardRemove(SimulatedReader& reader, Words) {
  reader.Field().Remove();
  return Ok();
}

Result CardReadBlock(SimulatedReader& reader, Words words) {
  const Card* card = CardOrNull(reader);
  if (!card) return Error("no card in the field");
  if (words.size() != 1) return Error("usage: card read-block N");
  const auto block = BlockNumber(*card, words[0]);
  if (!block) return Error("no such block: " + words[0]);
  // The result is dereferenced without a test, which relies on BlockNumber having kept the number
  // below BlockCount().
  const Block data = *card->PeekBlock(*block);
  return Ok(HexString(data));
}

// Sector trailers get no special treatment here: writing block 3 replaces all 16 bytes, the keys
// of sector 0 included. Use set-key to change one key and keep the rest.
Result CardWriteBlock(SimulatedReader& reader, Words words) {
  Card* card = CardOrNull(reader);
  if (!card) return Error("no card in the field");
  if (words.size() != 2) return Error("usage: card write-block N HEX");
  const auto block = BlockNumber(*card, words[0]);
  if (!block) return Error("no such block: " + words[0]);
  const auto bytes = ParseHex(words[1]);
  if (!bytes || bytes->size() != kBlockSize) return Error("a block is 16 bytes (32 hexadecimal digits)");
  Block data{};
  std::copy(bytes->begin(), bytes->end(), data.begin());
  card->PokeBlock(*block, data);
  return Ok();
}

// Keys live in the sector trailer: key A in bytes 0-5, key B in 10-15.
Result CardSetKey(SimulatedReader& reader, Words words) {
  Card* card = CardOrNull(reader);
  if (!card) return Error("no card in the field");
  if (words.size() != 3 || (words[1] != "A" && words[1] != "B")) return Error("usage: card set-key SECTOR A|B HEX");
  const auto sector = DecimalNumber(words[0]);
  // Sectors are taken as four blocks with the trailer last: sector 0 has its trailer at block 3,
  // sector 2 at 2 * 4 + 3 = 11. On a card of 64 blocks, sector 15 (trailer 63) is the last one
  // accepted.
  const int trailer = sector ? static_cast<int>(*sector) * 4 + 3 : -1;
  if (!sector || trailer >= card->BlockCount()) return Error("no such sector: " + words[0]);
  const auto key = ParseHex(words[2]);
  if (!key || key->size() != 6) return Error("a key is 6 bytes (12 hexadecimal digits)");
  // Read, patch and write back: six bytes change, while the other key and the bytes between the
  // two keys keep their values.
  Block data = *card->PeekBlock(trailer);
  std::copy(key->begin(), key->end(), data.begin() + (words[1] == "A" ? 0 : 10));
  card->PokeBlock(trailer, data);
  return Ok();
}

// `name` is the word after "card"; `run` gets the words after that name, so its words[0] is the
// first argument.
struct CardVerb {
  std::string_view name;
  Result (*run)(SimulatedReader&, Words);
};

// The array size is written out, so a new verb needs a higher count as well as a new row. The
// desfire rows point to functions from desfire_control.h that share the same signature.
constexpr std::array<CardVerb, 9> kCardVerbs = {{
    {"present", CardPresent},
    {"remove", CardRemove},
    {"leave-after", CardLeaveAfter},
    {"read-block", CardReadBlock},
    {"write-block", CardWriteBlock},
    {"set-key", CardSetKey},
    {"desfire-dump", DesfireDump},
    {"desfire-app", DesfireApplicationCreate},
    {"desfire-key", DesfireKeySet},
}};

struct FaultAnswer {
  std::string_view name;
  FirmwareFault fault;
};

// Names are compared exactly, so "e" or "Silent" is not found and BootloaderFault answers with its
// usage text.
constexpr std::array<FaultAnswer, 4> kFirmwareFaults = {{
    {"E", FirmwareFault::kError},
    {"F", FirmwareFault::kFrameError},
    {"X", FirmwareFault::kWrongType},
    {"silent", FirmwareFault::kSilent},
}};

// More replies than any test or benchmark needs, few enough that a burst
// nobody reads cannot keep the simulator busy for long.
constexpr long kMaxBurstReplies = 1'000'000;

// The burst's reply number `index`: the number as four bytes, most
// significant first ("0000002A" in the ASCII protocol).
Reply BurstReply(size_t index) {
  // Four bytes hold any number a burst can reach: 1,000,000 is 0x000F4240 and goes out as 00 0F 42
  // 40.
  const auto number = static_cast<uint32_t>(index);
  return Reply::HexData({static_cast<uint8_t>(number >> 24), static_cast<uint8_t>(number >> 16),
                         static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number)});
}

// Shared by "reader settings" and "readers", so both print the settings in the same form. A script
// that parses one can parse the other, and a change here affects both.
std::string DescribeSettings(const SimulatedReader& reader) {
  const CommSettings& settings = reader.Settings();
  return "baud=" + std::to_string(settings.baudRate) + " protocol=" + (settings.Binary() ? "binary" : "ascii") +
         " station=" + HexByte(settings.station) + " status-byte=" + (settings.statusByte ? "on" : "off");
}

}  // namespace

// An empty text gives a bare "ok" with no trailing space. The control client derives its exit code
// from the "ok" at the start of this line, so the prefix must stay.
std::string ControlCommands::Result::Line() const {
  if (!ok) return "error " + text;
  return text.empty() ? "ok" : "ok " + text;
}

// The bus and the output are held by reference and must outlive this object. Both callbacks are
// called without a test for emptiness, so each needs a real target.
ControlCommands::ControlCommands(Bus& bus, LineOutput& output, std::function<void()> hangup,
                                 std::function<void()> quit)
    : bus_(bus), output_(output), hangup_(std::move(hangup)), quit_(std::move(quit)) {}

// Each level strips one word. For "reader station=01 card remove", Reader gets "station=01 card
// remove", CardOf gets "remove" and CardRemove gets an empty span. The spans point into the local
// `words` vector, so a handler must not keep its span after it returns.
ControlCommands::Result ControlCommands::Execute(std::string_view line) {
  // Handler is a private type of the class, so this struct and its table sit inside a member
  // function rather than in the unnamed namespace.
  struct Verb {
    std::string_view name;
    Handler handler;
  };
  static constexpr std::array<Verb, 8> kVerbs = {{
      {"card", &ControlCommands::Card},
      {"sam", &ControlCommands::Sam},
      {"reader", &ControlCommands::Reader},
      {"readers", &ControlCommands::Readers},
      {"fault", &ControlCommands::Fault},
      {"burst", &ControlCommands::Burst},
      {"hangup", &ControlCommands::Hangup},
      {"quit", &ControlCommands::Quit},
  }};
  const std::vector<std::string> words = SplitWords(line);
  if (words.empty()) return Error("empty command");
  for (const Verb& verb : kVerbs) {
    if (verb.name == words[0]) return (this->*verb.handler)(Words(words).subspan(1));
  }
  return Error("unknown command: " + words[0]);
}

ControlCommands::Result ControlCommands::Card(Words words) {
  // front() on an empty container is undefined, so the test has to come first. Sam and Burst need
  // it for the same reason.
  if (bus_.Readers().empty()) return Error("no reader on the line");
  return CardOf(*bus_.Readers().front(), words);
}

ControlCommands::Result ControlCommands::Sam(Words words) {
  if (bus_.Readers().empty()) return Error("no reader on the line");
  return SamOf(*bus_.Readers().front(), words);
}

ControlCommands::Result ControlCommands::SamOf(SimulatedReader& reader, Words words) { return SamCommand(reader, words); }

ControlCommands::Result ControlCommands::Burst(Words words) {
  if (bus_.Readers().empty()) return Error("no reader on the line");
  return BurstOf(*bus_.Readers().front(), words);
}

// N replies back to back, numbered from 1, at the reader's settings.
ControlCommands::Result ControlCommands::BurstOf(SimulatedReader& reader, Words words) {
  // A count of 0 is accepted, while a missing, extra or malformed argument ends in the same usage
  // text as a count above the limit.
  const auto count = words.size() == 1 ? DecimalNumber(words[0]) : std::nullopt;
  if (!count || *count > kMaxBurstReplies) {
    return Error("usage: burst N (0-" + std::to_string(kMaxBurstReplies) + ")");
  }
  // The output gets a function that makes the bytes for a given index, not a finished buffer. It
  // holds the reader by reference, so it must not be called once that reader is gone. The baud
  // rate is read once, at this call.
  output_.TransmitBurst(
      static_cast<size_t>(*count), [&reader](size_t index) { return reader.WireBytes(BurstReply(index)); },
      reader.Settings().baudRate);
  return Ok();
}

// Reached both from "card ..." on the first reader and from "reader station=XX card ...", so a
// verb added to kCardVerbs works in both forms.
ControlCommands::Result ControlCommands::CardOf(SimulatedReader& reader, Words words) {
  if (words.empty()) {
    return Error("usage: card present|remove|read-block|write-block|set-key|desfire-dump|desfire-app|desfire-key ...");
  }
  for (const CardVerb& verb : kCardVerbs) {
    if (verb.name == words[0]) return verb.run(reader, words.subspan(1));
  }
  return Error("unknown card command: " + words[0]);
}

// Starts with the first reader, or null on an empty bus, and lets a leading "station=XX" replace
// that choice. The station word is then cut off, so words[0] is the subcommand in both forms and
// one table lookup serves them.
ControlCommands::Result ControlCommands::Reader(Words words) {
  struct Verb {
    std::string_view name;
    ReaderHandler handler;
  };
  static constexpr std::array<Verb, 6> kReaderVerbs = {{
      {"register", &ControlCommands::RegisterOf},
      {"settings", &ControlCommands::SettingsOf},
      {"history", &ControlCommands::HistoryOf},
      {"card", &ControlCommands::CardOf},
      {"sam", &ControlCommands::SamOf},
      {"burst", &ControlCommands::BurstOf},
  }};
  SimulatedReader* reader = bus_.Readers().empty() ? nullptr : bus_.Readers().front().get();
  if (!words.empty() && words[0].starts_with("station=")) {
    // "station=" is eight characters long, so "station=0A" leaves "0A" to parse.
    const auto station = ParseHexByte(words[0].substr(8));
    if (!station) return Error("a station is two hexadecimal digits: " + words[0]);
    reader = bus_.ReaderAtStation(*station);
    if (!reader) return Error("no reader at station " + HexByte(*station));
    words = words.subspan(1);
  }
  if (!reader) return Error("no reader on the line");
  if (words.empty()) return Error("usage: reader [station=XX] register|settings|history|card|sam|burst ...");
  for (const Verb& verb : kReaderVerbs) {
    if (verb.name == words[0]) return (this->*verb.handler)(*reader, words.subspan(1));
  }
  return Error("unknown reader command: " + words[0]);
}

// A reader without registers is turned down before the arguments are looked at. Verb and word
// count are tested together, so "get" without an address or "set" without a value falls through to
// the usage text.
ControlCommands::Result ControlCommands::RegisterOf(SimulatedReader& reader, Words words) {
  RegisterFile* registers = reader.Registers();
  if (!registers) return Error("this reader has no registers");
  if (words.size() == 2 && words[0] == "get") {
    const auto address = ParseHexByte(words[1]);
    if (!address) return Error("a register address is two hexadecimal digits");
    return Ok(HexByte(registers->Read(*address)));
  }
  if (words.size() == 3 && words[0] == "set") {
    const auto address = ParseHexByte(words[1]);
    const auto value = ParseHexByte(words[2]);
    if (!address || !value) return Error("register set AA VV takes two-digit hexadecimal address and value");
    if (!registers->Write(*address, *value)) return Error("register " + words[1] + " is read-only");
    return Ok();
  }
  return Error("usage: register get AA | register set AA VV");
}

ControlCommands::Result ControlCommands::SettingsOf(SimulatedReader& reader, Words) {
  return Ok(DescribeSettings(reader));
}

ControlCommands::Result ControlCommands::HistoryOf(SimulatedReader& reader, Words) {
  return Ok(reader.TakeHistory());
}

// Entries are joined with "; " because a reply must fit on one line. With no reader on the bus the
// text stays empty and the reply is a bare "ok", not an error.
ControlCommands::Result ControlCommands::Readers(Words) {
  std::string text;
  for (const auto& reader : bus_.Readers()) {
    if (!text.empty()) text += "; ";
    text += "family=" + std::string(reader->Family().name) + " " + DescribeSettings(*reader);
  }
  return Ok(text);
}

// The order of the tests matters. "clear" has no argument and must be handled before the size
// check; after that check words[1] exists. The kinds that take words instead of a number, such as
// "mute on", must branch off before the decimal parse, which would refuse them.
ControlCommands::Result ControlCommands::Fault(Words words) {
  if (words.size() == 1 && words[0] == "clear") {
    output_.ClearFaults();
    // Faults are kept in two places, the line output and the readers, so "clear" has to reset
    // both.
    for (const auto& reader : bus_.Readers()) reader->ClearFirmwareFaults();
    return Ok();
  }
  if (words.size() < 2) {
    return Error("usage: fault drop|corrupt|noise|cut N, split MS [BYTES], rate corrupt|drop|split PERCENT, "
                 "stream|mute on|off, bootloader E|F|X|silent [N], clear");
  }
  const std::string& kind = words[0];
  if (kind == "bootloader") return BootloaderFault(words.subspan(1));
  if (kind == "rate") return RateFault(words.subspan(1));
  if (kind == "stream" || kind == "mute") {
    const auto on = OnOff(words[1]);
    if (!on) return Error("fault " + kind + " takes on or off");
    if (kind == "stream") output_.SetStream(*on);
    else output_.SetMute(*on);
    return Ok();
  }
  // An unknown kind is noticed after the number has parsed, so "fault foo bar" complains about the
  // number and "fault foo 1" about the kind.
  const auto number = DecimalNumber(words[1]);
  if (!number) return Error("fault " + kind + " takes a decimal number");
  const auto count = static_cast<size_t>(*number);
  if (kind == "drop") output_.SetDrop(count);
  else if (kind == "corrupt") output_.SetCorrupt(count);
  else if (kind == "noise") output_.SendNoise(count);
  else if (kind == "cut") output_.SetCut(count);
  else if (kind == "split") {
    // The first number is the delay here, not a count: "fault split 20" means 20 ms with pieces of
    // 1 byte, and "fault split 20 8" means pieces of 8 bytes. A piece size of 0 is refused.
    const auto pieceSize = words.size() > 2 ? DecimalNumber(words[2]) : std::optional<long>(1);
    if (!pieceSize || *pieceSize == 0) return Error("fault split MS [BYTES] takes a piece size of 1 or more");
    output_.SetSplit(std::chrono::milliseconds(count), static_cast<size_t>(*pieceSize));
  } else {
    return Error("unknown fault: " + kind);
  }
  return Ok();
}

// corrupt|drop|split PERCENT: every reply byte is hit with that chance.
ControlCommands::Result ControlCommands::RateFault(Words words) {
  // Fault calls this with at least one word, so words[0] exists. 0 is a valid percentage, and both
  // ends of the range 0 to 100 are accepted.
  const auto percent = words.size() == 2 ? DecimalNumber(words[1]) : std::nullopt;
  if (!percent || *percent > 100) return Error("usage: fault rate corrupt|drop|split PERCENT (0-100)");
  const auto value = static_cast<unsigned>(*percent);
  if (words[0] == "corrupt") output_.SetCorruptPercent(value);
  else if (words[0] == "drop") output_.SetDropPercent(value);
  else if (words[0] == "split") output_.SetSplitPercent(value);
  else return Error("unknown fault: rate " + words[0]);
  return Ok();
}

// E|F|X|silent [N]: the next N firmware frames (default 1) of every reader.
ControlCommands::Result ControlCommands::BootloaderFault(Words words) {
  // The caller guarantees words[0], which the search below reads before the word count is tested.
  // "fault bootloader X 3" arrives as "X" and "3"; without the second word the count is 1.
  const auto count = words.size() > 1 ? DecimalNumber(words[1]) : std::optional<long>(1);
  const auto fault = std::find_if(kFirmwareFaults.begin(), kFirmwareFaults.end(),
                                  [&](const FaultAnswer& entry) { return entry.name == words[0]; });
  if (fault == kFirmwareFaults.end() || !count || words.size() > 2) {
    return Error("usage: fault bootloader E|F|X|silent [N]");
  }
  for (const auto& reader : bus_.Readers()) reader->InjectFirmwareFault(fault->fault, static_cast<int>(*count));
  return Ok();
}

ControlCommands::Result ControlCommands::Hangup(Words) {
  // The callback runs before the "ok" is built, so it has to return for the client to get an
  // answer. The same holds for quit_.
  hangup_();
  return Ok();
}

ControlCommands::Result ControlCommands::Quit(Words) {
  quit_();
  return Ok();
}

}  // namespace sim
