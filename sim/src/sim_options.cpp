/*
 * Turns the command line into SimOptions, and the text forms of reader and SAM settings into their
 * configurations. ParseSimOptions walks the arguments once; each --reader adds a reader, and
 * defaults that depend on other options are filled in after the loop. Reader items reach their
 * setters through a table of keys. Failure is an empty optional or false with a message in
 * `error`, which callers must pass in empty because SetBaud judges its success by it.
 */
#include "sim_options.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "families/family_registry.h"
#include "hex_text.h"

namespace sim {

const char kSimUsage[] =
    "usage: tagwright-sim [--link PATH] [--control PATH] [--reader SPEC]...\n"
    "                     [--card TYPE[:uid=HEX] | --no-card]\n"
    "                     [--sam on[:speed=HEX][:uid=HEX] | --sam off] [--line-timing]\n"
    "                     [--time-scale FACTOR]\n"
    "       tagwright-sim ctl [--control PATH] COMMAND...\n"
    "SPEC: family=NAME,version=TEXT,baud=RATE,protocol=ascii|binary,station=HEX,\n"
    "      status-byte=on|off,auto-start=on|off,pin=HEX8,bootloader-frames=N,\n"
    "      updated-version=TEXT,report-uid=on|off\n"
    "TYPE: mifare1k, desfire, jewel, ksw, iso14443a, iso14443b, iso15693, memtag4, memtag16, myds\n";

namespace {

// Must name a registered family: ParseReaderSpec dereferences the family even when the spec does
// not set one.
constexpr std::string_view kDefaultFamily = "polyvant-1.1";

using SpecSetter = bool (*)(ReaderConfig&, const std::string&, std::string&);

bool SetFamily(ReaderConfig& config, const std::string& value, std::string& error) {
  // An unknown name leaves a null family behind. That is harmless only because ParseReaderSpec
  // gives up on the first failed item, before it uses the pointer.
  config.family = FindFamily(value);
  if (!config.family) error = "unknown family '" + value + "'";
  return config.family != nullptr;
}

bool SetVersion(ReaderConfig& config, const std::string& value, std::string&) {
  config.version = value;
  return true;
}

bool SetUpdatedVersion(ReaderConfig& config, const std::string& value, std::string&) {
  config.updatedVersion = value;
  return true;
}

bool SetBaud(ReaderConfig& config, const std::string& value, std::string& error) {
  int rate = 0;
  // Parsing stops at the first character that does not fit, so `end` must reach the end of the
  // text: 9600x stops at x and is refused. Whether the family can run at this rate is left to
  // ParseReaderSpec, since the family may be named later in the spec.
  const auto [end, code] = std::from_chars(value.data(), value.data() + value.size(), rate);
  config.baudRate = rate;
  if (code != std::errc() || end != value.data() + value.size()) error = "baud must be a number: '" + value + "'";
  return error.empty();
}

bool SetProtocol(ReaderConfig& config, const std::string& value, std::string& error) {
  if (value != "ascii" && value != "binary") {
    error = "protocol must be ascii or binary";
    return false;
  }
  config.protocol = value == "binary" ? 1 : 0;
  return true;
}

bool SetStation(ReaderConfig& config, const std::string& value, std::string& error) {
  // A single digit gets a leading zero, so 5 is read as 05.
  const auto station = ParseHexByte(value.size() == 1 ? "0" + value : value);
  if (!station || *station == 0x00 || *station == 0xFF) {
    error = "station must be hexadecimal 01 to FE";
    return false;
  }
  config.station = *station;
  return true;
}

bool SetStatusByte(ReaderConfig& config, const std::string& value, std::string& error) {
  if (value != "on" && value != "off") {
    error = "status-byte must be on or off";
    return false;
  }
  config.statusByte = value == "on";
  return true;
}

bool SetAutoStart(ReaderConfig& config, const std::string& value, std::string& error) {
  if (value != "on" && value != "off") {
    error = "auto-start must be on or off";
    return false;
  }
  config.autoStart = value == "on";
  return true;
}

bool SetReportUid(ReaderConfig& config, const std::string& value, std::string& error) {
  if (value != "on" && value != "off") {
    error = "report-uid must be on or off";
    return false;
  }
  config.reportUid = value == "on";
  return true;
}

bool SetPin(ReaderConfig& config, const std::string& value, std::string& error) {
  const auto pin = ParseHex(value);
  // The size check has to precede the copy, which writes every parsed byte into the fixed-size
  // PIN.
  if (!pin || pin->size() != config.bootloaderPin.size()) {
    error = "pin must be 8 hexadecimal digits";
    return false;
  }
  std::copy(pin->begin(), pin->end(), config.bootloaderPin.begin());
  return true;
}

bool SetBootloaderFrames(ReaderConfig& config, const std::string& value, std::string& error) {
  int frames = 0;
  const auto [end, code] = std::from_chars(value.data(), value.data() + value.size(), frames);
  // A number too large for int sets `code` and is refused like other bad text; 0 and negative
  // numbers parse but fail the last test.
  if (code != std::errc() || end != value.data() + value.size() || frames < 1) {
    error = "bootloader-frames must be a number of 1 or more";
    return false;
  }
  config.bootloaderFrames = frames;
  return true;
}

struct SpecKey {
  std::string_view key;
  SpecSetter set;
};

// The size is written out and must match the rows. With a row too few, the spare element would
// have an empty key and a null setter, which an item such as =x would select.
constexpr std::array<SpecKey, 11> kSpecKeys = {{
    {"family", SetFamily},
    {"version", SetVersion},
    {"baud", SetBaud},
    {"protocol", SetProtocol},
    {"station", SetStation},
    {"status-byte", SetStatusByte},
    {"auto-start", SetAutoStart},
    {"pin", SetPin},
    {"bootloader-frames", SetBootloaderFrames},
    {"updated-version", SetUpdatedVersion},
    {"report-uid", SetReportUid},
}};

bool ApplySpecItem(ReaderConfig& config, const std::string& item, std::string& error) {
  // Only the first equals sign separates, so version=a=b sets the version to a=b. A value cannot
  // contain a comma, because ParseReaderSpec has already split the spec there.
  const size_t equals = item.find('=');
  if (equals == std::string::npos) {
    error = "expected key=value, got '" + item + "'";
    return false;
  }
  const std::string key = item.substr(0, equals);
  for (const SpecKey& entry : kSpecKeys) {
    if (entry.key == key) return entry.set(config, item.substr(equals + 1), error);
  }
  error = "unknown reader key '" + key + "'";
  return false;
}

ReaderConfig DefaultReader() {
  ReaderConfig config;
  config.family = FindFamily(kDefaultFamily);
  return config;
}

bool ParseCardOption(SimOptions& options, std::string_view value, std::string& error) {
  const size_t colon = value.find(':');
  // Without a colon, substr takes the whole value as the type and the UID is left as it was.
  // Neither the type nor the UID digits are checked here.
  options.cardType = std::string(value.substr(0, colon));
  if (colon == std::string_view::npos) return true;
  const std::string_view rest = value.substr(colon + 1);
  if (!rest.starts_with("uid=")) {
    error = "--card takes TYPE[:uid=HEX]";
    return false;
  }
  options.cardUid = std::string(rest.substr(4));
  return true;
}

// on[:speed=HEX][:uid=HEX] or off.
bool ParseSamOption(SimOptions& options, std::string_view value, std::string& error) {
  if (value == "off") {
    options.sam.reset();
    return true;
  }
  if (value != "on" && !value.starts_with("on:")) {
    error = "--sam takes on[:speed=HEX][:uid=HEX] or off";
    return false;
  }
  // Skips "on:" to reach the items. For a bare "on" the position is limited to 2, the end of the
  // text, because substr throws beyond it; the empty rest then yields a SAM with default settings.
  options.sam = ParseSamItems(value.substr(std::min<size_t>(value.size(), 3)), error);
  return options.sam.has_value();
}

}  // namespace

std::optional<SamConfig> ParseSamItems(std::string_view items, std::string& error) {
  SamConfig sam;
  std::istringstream stream{std::string(items)};
  // Empty text runs no round and returns the defaults. An empty item between two colons is
  // refused, as it matches neither prefix, and if a setting is repeated the last one counts.
  for (std::string item; std::getline(stream, item, ':');) {
    if (item.starts_with("speed=")) {
      const auto speed = ParseHexByte(item.substr(6));
      if (!speed) {
        error = "a SAM speed is two hexadecimal digits";
        return std::nullopt;
      }
      sam.fixedSpeed = *speed;
    } else if (item.starts_with("uid=")) {
      const auto uid = ParseHex(item.substr(4));
      if (!uid || uid->size() != sam.uid.size()) {
        error = "a SAM UID has 7 bytes (14 hexadecimal digits)";
        return std::nullopt;
      }
      std::copy(uid->begin(), uid->end(), sam.uid.begin());
    } else {
      error = "unknown SAM setting '" + item + "' (speed=HEX, uid=HEX)";
      return std::nullopt;
    }
  }
  return sam;
}

std::string DefaultLinkPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // An empty variable is treated like an unset one; the null test has to come before the
  // dereference.
  const std::string base = runtime && *runtime ? runtime : "/tmp";
  return base + "/tagwright-sim/ttySIM0";
}

std::optional<ReaderConfig> ParseReaderSpec(const std::string& spec, std::string& error) {
  ReaderConfig config = DefaultReader();
  std::istringstream items(spec);
  for (std::string item; std::getline(items, item, ',');) {
    if (!ApplySpecItem(config, item, error)) return std::nullopt;
  }
  // Checked after all items so that their order does not matter. It also covers a spec without a
  // baud item, where the configuration's default rate must suit the chosen family.
  if (!BaudCodeFor(*config.family, config.baudRate)) {
    error = "family " + std::string(config.family->name) + " cannot run at " + std::to_string(config.baudRate) + " baud";
    return std::nullopt;
  }
  return config;
}

std::optional<SimOptions> ParseSimOptions(int argc, const char* const* argv, std::string& error) {
  SimOptions options;
  options.linkPath = DefaultLinkPath();
  int i = 1;
  // Recognised only as the first argument.
  if (argc > 1 && std::string_view(argv[1]) == "ctl") {
    options.clientMode = true;
    i = 2;
  }
  for (; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // An option at the very end without its value matches none of the branches that need one, so
    // it is reported as unknown or, in client mode, becomes part of the command.
    const bool hasValue = i + 1 < argc;
    if (argument == "--link" && hasValue) {
      options.linkPath = argv[++i];
    } else if (argument == "--control" && hasValue) {
      options.controlPath = argv[++i];
    } else if (options.clientMode) {
      // This branch stands before the simulator's own options so that in client mode they pass
      // through as command text. Only --link and --control with a value are still taken out,
      // wherever they stand: ctl a --control P b gives the command "a b".
      if (!options.clientCommand.empty()) options.clientCommand += ' ';
      options.clientCommand += argument;
    } else if (argument == "--reader" && hasValue) {
      auto reader = ParseReaderSpec(argv[++i], error);
      if (!reader) return std::nullopt;
      // The size before the push is the new reader's index, so readers count from 0 in
      // command-line order.
      reader->index = static_cast<int>(options.readers.size());
      options.readers.push_back(*reader);
    } else if (argument == "--card" && hasValue) {
      if (!ParseCardOption(options, argv[++i], error)) return std::nullopt;
    } else if (argument == "--sam" && hasValue) {
      if (!ParseSamOption(options, argv[++i], error)) return std::nullopt;
    } else if (argument == "--no-card") {
      options.cardType.clear();
    } else if (argument == "--line-timing") {
      options.lineTiming = true;
    } else if (argument == "--time-scale" && hasValue) {
      char* end = nullptr;
      options.timeScale = std::strtod(argv[++i], &end);
      // Text left over after the number, as in 2x, is refused. Writing the test as !(x > 0) also
      // catches NaN, which x <= 0 would let through; an empty value converts to 0 and fails here
      // too.
      if (*end != '\0' || !(options.timeScale > 0)) {
        error = "--time-scale takes a positive number";
        return std::nullopt;
      }
    } else {
      error = "unknown option '" + std::string(argument) + "'";
      return std::nullopt;
    }
  }
  // Waits for the loop to end because it builds on the final link path: --link /tmp/a gives
  // /tmp/a.ctl unless --control names another.
  if (options.controlPath.empty()) options.controlPath = options.linkPath + ".ctl";
  // A simulator started without --reader gets one default reader; client mode needs none.
  if (options.readers.empty() && !options.clientMode) options.readers.push_back(DefaultReader());
  if (options.clientMode && options.clientCommand.empty()) {
    error = "ctl needs a command";
    return std::nullopt;
  }
  return options;
}

}  // namespace sim
