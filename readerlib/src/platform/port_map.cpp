/*
 * Decides which texts are port names, builds the ordered port list and turns an alias into a
 * device path. ReaderResolvePortName joins the parts: a device path passes through unchanged,
 * while an alias is looked up in the user's map and then, if the map has no entry, used as a
 * position in the list. The order of that list therefore decides which device an alias means.
 * Nothing is cached; the environment, the map file and sysfs are read again whenever they are
 * needed.
 */
#include "platform/port_map.h"

#include "readerlib/port_names.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace readerlib {
namespace {

constexpr std::string_view kDevicePrefix = "/dev/";
constexpr std::string_view kAliasPrefix = "com";
constexpr std::string_view kSysfsTtyClass = "/sys/class/tty";
constexpr size_t kMaxPortMapSize = 64 * 1024;

std::string_view Trim(std::string_view text) {
  // Stripping '\r' lets a map file with CRLF line ends work; a blank line becomes empty.
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// A file that cannot be opened gives empty text, just like an empty map. Content beyond
// kMaxPortMapSize is ignored.
std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string text(kMaxPortMapSize, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

std::string ReadAttribute(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string value;
  std::getline(in, value);
  return value;
}

// Built-in UARTs are listed by the kernel whether or not hardware exists;
// their "type" attribute is 0 when there is none.
bool IsRealSerialDevice(const std::filesystem::path& ttyEntry) {
  std::error_code error;
  if (!std::filesystem::exists(ttyEntry / "device", error)) return false;
  const std::string type = ReadAttribute(ttyEntry / "type");
  // An entry without a readable type counts as real; only an explicit "0" rules it out.
  return type.empty() || type != "0";
}

std::vector<std::string> PortsFromEnvironment() {
  std::vector<std::string> ports;
  const char* value = std::getenv("TAGWRIGHT_PORTS");
  if (value == nullptr) return ports;
  std::stringstream list(value);
  std::string port;
  while (std::getline(list, port, ':')) {
    // Invalid names and repeats are dropped and the given order is kept, as positions in the list
    // serve as alias numbers.
    if (ReaderIsSerialPortName(port) && std::find(ports.begin(), ports.end(), port) == ports.end()) {
      ports.push_back(port);
    }
  }
  return ports;
}

}  // namespace

std::optional<int> PortAliasNumber(std::string_view name) {
  // Allows one to three digits, so the number stays at 999 or below and cannot overflow.
  if (name.size() <= kAliasPrefix.size() || name.size() > kAliasPrefix.size() + 3) return std::nullopt;
  for (size_t i = 0; i < kAliasPrefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(name[i])) != kAliasPrefix[i]) return std::nullopt;
  }
  int number = 0;
  for (char c : name.substr(kAliasPrefix.size())) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    number = number * 10 + (c - '0');
  }
  // Numbering starts at 1, so "com0" is no alias; leading zeros are accepted and "com007" is 7.
  if (number == 0) return std::nullopt;
  return number;
}

std::string PortMapPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored in favour of the HOME path.
  if (config != nullptr && config[0] == '/') return std::string(config) + "/tagwright/ports";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.config/tagwright/ports";
}

std::optional<std::string> LookUpPortMap(std::string_view mapText, int aliasNumber) {
  std::stringstream lines{std::string(mapText)};
  std::string line;
  while (std::getline(lines, line)) {
    const std::string_view entry = Trim(line);
    if (entry.empty() || entry.front() == '#') continue;
    const auto equals = entry.find('=');
    if (equals == std::string_view::npos) continue;
    const auto alias = PortAliasNumber(Trim(entry.substr(0, equals)));
    const std::string_view device = Trim(entry.substr(equals + 1));
    // Aliases compare by number, so "COM03 = /dev/ttyUSB0" answers for 3. A malformed alias is an
    // empty optional and equals no number. The first usable line wins; a line whose device is not
    // an absolute path is passed over.
    if (alias == aliasNumber && !device.empty() && device.front() == '/') return std::string(device);
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> ListSerialPorts() {
  std::error_code error;
  std::filesystem::directory_iterator entries(kSysfsTtyClass, error);
  if (error) return std::nullopt;
  std::vector<std::string> devices;
  for (const auto& entry : entries) {
    if (IsRealSerialDevice(entry.path())) devices.push_back(std::string(kDevicePrefix) + entry.path().filename().string());
  }
  // Directory order is unspecified, so sorting keeps alias numbers repeatable. It sorts as text:
  // ttyS10 comes before ttyS2.
  std::sort(devices.begin(), devices.end());
  std::vector<std::string> ports = PortsFromEnvironment();
  for (auto& device : devices) {
    if (std::find(ports.begin(), ports.end(), device) == ports.end()) ports.push_back(std::move(device));
  }
  return ports;
}

}  // namespace readerlib

using readerlib::kDevicePrefix;
using readerlib::ListSerialPorts;
using readerlib::LookUpPortMap;
using readerlib::PortAliasNumber;
using readerlib::PortMapPath;
using readerlib::ReadSmallFile;

// Checks the form alone, not whether the device exists; "/dev/" with nothing after it is refused.
bool ReaderIsSerialPortName(std::string_view name) {
  return PortAliasNumber(name).has_value() ||
         (name.size() > kDevicePrefix.size() && name.substr(0, kDevicePrefix.size()) == kDevicePrefix);
}

std::string ReaderResolvePortName(std::string_view name) {
  if (!ReaderIsSerialPortName(name)) return {};
  const auto alias = PortAliasNumber(name);
  if (!alias) return std::string(name);
  if (auto device = LookUpPortMap(ReadSmallFile(PortMapPath()), *alias)) return *device;
  const auto ports = ListSerialPorts();
  // With two ports listed, com2 gives the second (index 1) and com3 gives an empty name. The alias
  // is at least 1, so subtracting 1 cannot wrap.
  if (!ports || static_cast<size_t>(*alias) > ports->size()) return {};
  return (*ports)[static_cast<size_t>(*alias) - 1];
}
