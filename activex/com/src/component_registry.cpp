/*
 * Keeps the registry file in memory as an ordered list of headed sections with key and value
 * lines, and answers look-ups from that list. Load fills it, the editing methods change memory
 * only, and Save writes the whole list back. An update therefore runs as Load with forUpdate,
 * edits, then Save, on one object, so that the lock taken by Load covers the full read and write.
 * Headers and keys are compared exactly, including letter case.
 */
#include "quillon/com/component_registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The leading # makes Load skip this line, so it is not doubled when Save writes it again; other
// comments in the file do not survive a save.
constexpr std::string_view kFileComment =
    "# Per-user component registry of Tagwright's controls, written by their DllRegisterServer.\n";

// Stripping \r as well lets files with CRLF line ends parse.
std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::string ConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask, and HOME is used
  // instead.
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/tagwright";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.config/tagwright";
}

// Gives lower-case hexadecimal without leading zeros: 0x0409 becomes "409", the key under which
// CategoryDescription looks for that language's text.
std::string LocaleKey(LCID locale) {
  char text[8];
  std::snprintf(text, sizeof text, "%x", locale);
  return text;
}

}  // namespace

std::string ComponentRegistry::DefaultPath() { return ConfigFolder() + "/components"; }

ComponentRegistry::ComponentRegistry(std::string path) : path_(std::move(path)) {}

ComponentRegistry::~ComponentRegistry() {
  if (lockFd_ >= 0) ::close(lockFd_);
}

HRESULT ComponentRegistry::Load(bool forUpdate) {
  sections_.clear();
  if (forUpdate && lockFd_ < 0) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), error);
    // The lock sits on a separate file because Save replaces the registry file by renaming, and a
    // lock on the replaced file would not stop a process that opens the new one.
    lockFd_ = ::open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX) != 0) return REGDB_E_WRITEREGDB;
  }
  std::ifstream in(path_);
  if (!in) return S_OK;
  std::string line;
  Section* current = nullptr;
  while (std::getline(in, line)) {
    const std::string_view text = Trim(line);
    if (text.empty() || text.front() == '#') continue;
    if (text.front() == '[' && text.back() == ']') {
      sections_.push_back({std::string(Trim(text.substr(1, text.size() - 2))), {}});
      // push_back may move the sections, so the pointer is taken anew after each one.
      current = &sections_.back();
      continue;
    }
    // Only the first equals sign splits the line, so "server = /a=b.so" gives the key "server" and
    // the value "/a=b.so". Lines without one, or ahead of the first header, are dropped.
    const auto equals = text.find('=');
    if (current == nullptr || equals == std::string_view::npos) continue;
    current->entries.emplace_back(Trim(text.substr(0, equals)), Trim(text.substr(equals + 1)));
  }
  return S_OK;
}

HRESULT ComponentRegistry::Save() {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), error);
  std::ostringstream text;
  text << kFileComment;
  for (const Section& section : sections_) {
    text << '\n' << '[' << section.header << "]\n";
    for (const auto& [key, value] : section.entries) text << key << " = " << value << '\n';
  }
  const std::string temporary = path_ + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << text.str();
    // The flush brings write errors out before the check, so a failed write returns with the old
    // registry still in place.
    out.flush();
    if (!out) return REGDB_E_WRITEREGDB;
  }
  if (std::rename(temporary.c_str(), path_.c_str()) != 0) return REGDB_E_WRITEREGDB;
  return S_OK;
}

const ComponentRegistry::Section* ComponentRegistry::Find(std::string_view header) const {
  const auto found = std::find_if(sections_.begin(), sections_.end(),
                                  [header](const Section& section) { return section.header == header; });
  return found == sections_.end() ? nullptr : &*found;
}

ComponentRegistry::Section& ComponentRegistry::SectionFor(std::string_view header) {
  const auto found = std::find_if(sections_.begin(), sections_.end(),
                                  [header](const Section& section) { return section.header == header; });
  if (found != sections_.end()) return *found;
  sections_.push_back({std::string(header), {}});
  return sections_.back();
}

void ComponentRegistry::Put(Section section) {
  SectionFor(section.header).entries = std::move(section.entries);
}

// Removes every section with this header, while the look-ups use just the first; a file with
// repeated headers can hold several.
bool ComponentRegistry::Remove(std::string_view header) {
  const auto before = sections_.size();
  std::erase_if(sections_, [header](const Section& section) { return section.header == header; });
  return sections_.size() != before;
}

void ComponentRegistry::AddValue(std::string_view header, std::string_view key, std::string_view value) {
  Section& section = SectionFor(header);
  const auto present = std::find_if(section.entries.begin(), section.entries.end(),
                                    [&](const auto& entry) { return entry.first == key && entry.second == value; });
  // The same key with another value adds a second entry; Values returns both, Value the earlier
  // one.
  if (present == section.entries.end()) section.entries.emplace_back(key, value);
}

bool ComponentRegistry::RemoveValue(std::string_view header, std::string_view key, std::string_view value) {
  // SectionFor would add an empty section here, so the search is done without it. A section that
  // loses its last entry stays.
  const auto found = std::find_if(sections_.begin(), sections_.end(),
                                  [header](const Section& section) { return section.header == header; });
  if (found == sections_.end()) return false;
  const auto before = found->entries.size();
  std::erase_if(found->entries, [&](const auto& entry) { return entry.first == key && entry.second == value; });
  return found->entries.size() != before;
}

std::optional<std::string> ComponentRegistry::Value(const Section& section, std::string_view key) {
  for (const auto& [entryKey, value] : section.entries) {
    if (entryKey == key) return value;
  }
  return std::nullopt;
}

std::vector<std::string> ComponentRegistry::Values(const Section& section, std::string_view key) {
  std::vector<std::string> values;
  for (const auto& [entryKey, value] : section.entries) {
    if (entryKey == key) values.push_back(value);
  }
  return values;
}

std::optional<CLSID> ComponentRegistry::ClassOfProgId(std::string_view progId) const {
  const Section* section = Find(ProgIdHeader(progId));
  if (section == nullptr) return std::nullopt;
  const auto clsid = Value(*section, "clsid");
  return clsid ? GuidFromString(*clsid) : std::nullopt;
}

std::optional<std::string> ComponentRegistry::ServerOf(const CLSID& clsid) const {
  const Section* section = Find(ClassHeader(clsid));
  return section ? Value(*section, "server") : std::nullopt;
}

std::vector<CATID> ComponentRegistry::CategoriesOf(const CLSID& clsid) const {
  std::vector<CATID> categories;
  const Section* section = Find(ClassHeader(clsid));
  if (section == nullptr) return categories;
  for (const std::string& text : Values(*section, "implemented-category")) {
    if (const auto catid = GuidFromString(text)) categories.push_back(*catid);
  }
  return categories;
}

std::optional<std::string> ComponentRegistry::CategoryDescription(const CATID& catid, LCID locale) const {
  const Section* section = Find(CategoryHeader(catid));
  return section ? Value(*section, LocaleKey(locale)) : std::nullopt;
}

// GuidToString writes upper case, so a lower-case GUID in a header of the file is not found by the
// look-ups above.
std::string ComponentRegistry::ClassHeader(const CLSID& clsid) { return "CLSID " + GuidToString(clsid); }
std::string ComponentRegistry::ProgIdHeader(std::string_view progId) { return "ProgID " + std::string(progId); }
// Version numbers are decimal: 1 and 0 end the header with "1.0".
std::string ComponentRegistry::TypeLibHeader(const GUID& libid, uint16_t major, uint16_t minor) {
  return "TypeLib " + GuidToString(libid) + " " + std::to_string(major) + "." + std::to_string(minor);
}
std::string ComponentRegistry::InterfaceHeader(const IID& iid) { return "Interface " + GuidToString(iid); }
std::string ComponentRegistry::CategoryHeader(const CATID& catid) { return "Component Category " + GuidToString(catid); }
