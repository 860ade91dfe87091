#include "connection/device_scan.h"

#include <fcntl.h>
#include <readerlib/port_names.h>
#include <readerlib/reader.h>
#include <readerlib/unique_fd.h>
#include <unistd.h>
#include <winscard.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Capacity of the port list buffer handed to the library.
constexpr int kPortListSize = 1026;
// Aliases probed when the system offers no port list.
constexpr int kProbedAliases = 100;

std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Aliases follow the platform's letter case rule (COM3 is com3); device
// paths are case-sensitive and stay as they are.
std::string ListedName(const std::string& name) { return name.starts_with("/") ? name : Lowered(name); }

// True when the port can be opened now. The probe opens without blocking
// and without becoming the controlling terminal, and closes at once; a port
// held exclusively by another program refuses the open.
bool PortIsFree(const std::string& name) {
  const std::string path = ReaderResolvePortName(name);
  if (path.empty()) return false;
  return UniqueFd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)).Valid();
}

std::vector<std::string> ListedSerialPorts() {
  std::vector<char> buffer(kPortListSize, 0);
  std::vector<std::string> entries;
  if (ReaderListPorts(buffer.data(), kPortListSize) != 0) {
    for (int n = 1; n <= kProbedAliases; ++n) {
      const std::string alias = "com" + std::to_string(n);
      if (PortIsFree(alias)) entries.push_back(alias);
    }
    return entries;
  }
  for (const char* name = buffer.data(); *name != '\0'; name += std::char_traits<char>::length(name) + 1) {
    const std::string listed = ListedName(name);
    entries.push_back(PortIsFree(listed) ? listed : listed + ": in use");
  }
  return entries;
}

// PC/SC readers of all groups; any failure of the PC/SC service (not
// running, no readers) leaves the list without PC/SC entries.
std::vector<std::string> ListedPcscReaders() {
  std::vector<std::string> readers;
  SCARDCONTEXT context = 0;
  if (SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context) != SCARD_S_SUCCESS) return readers;
  DWORD length = 0;
  if (SCardListReaders(context, nullptr, nullptr, &length) == SCARD_S_SUCCESS && length > 0) {
    std::vector<char> names(length, '\0');
    if (SCardListReaders(context, nullptr, names.data(), &length) == SCARD_S_SUCCESS) {
      for (const char* name = names.data(); *name != '\0'; name += std::char_traits<char>::length(name) + 1) {
        readers.emplace_back(name);
      }
    }
  }
  SCardReleaseContext(context);
  return readers;
}

// Entries of the list carry a suffix after the name (": in use").
std::string EntryName(const std::string& entry) {
  const size_t colon = entry.find(": ");
  return colon == std::string::npos ? entry : entry.substr(0, colon);
}

bool NamedInEnvironment(const std::string& name) {
  const char* value = std::getenv("TAGWRIGHT_PORTS");
  if (value == nullptr) return false;
  std::stringstream list(value);
  std::string port;
  while (std::getline(list, port, ':')) {
    if (port == name) return true;
  }
  return false;
}

std::string FirstLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// How far above the terminal's device the USB device may sit: the
// interface, then the device.
constexpr int kUsbLevelsUp = 4;

}  // namespace

std::string UsbDescription(const std::filesystem::path& sysfsRoot, const std::string& ttyName) {
  std::error_code error;
  std::filesystem::path device =
      std::filesystem::canonical(sysfsRoot / "class" / "tty" / ttyName / "device", error);
  if (error) return {};
  for (int level = 0; level < kUsbLevelsUp && device.has_relative_path(); ++level, device = device.parent_path()) {
    const std::string vendor = FirstLine(device / "idVendor");
    if (vendor.empty()) continue;
    std::string text = FirstLine(device / "manufacturer");
    const std::string product = FirstLine(device / "product");
    if (!product.empty()) text += (text.empty() ? "" : " ") + product;
    const std::string ids = vendor + ":" + FirstLine(device / "idProduct");
    return text.empty() ? "USB " + ids : text + " (" + ids + ")";
  }
  return {};
}

std::string DeviceDescription(const std::string& entry) {
  const std::string name = EntryName(entry);
  if (NamedInEnvironment(name)) return "simulated reader";
  const std::string path = ReaderResolvePortName(name);
  if (path.empty()) return {};
  return UsbDescription("/sys", std::filesystem::path(path).filename().string());
}

std::vector<std::string> ScanDevices() {
  std::vector<std::string> entries = ListedSerialPorts();
  std::vector<std::string> readers = ListedPcscReaders();
  entries.insert(entries.end(), readers.begin(), readers.end());
  return entries;
}
