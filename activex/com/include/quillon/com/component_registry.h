// The per-user component registry: a text file that maps class ids to the
// libraries that serve them, ProgIDs to class ids, and records type
// libraries, interfaces and component categories (see docs/quillon.md for
// the format). Self-registering libraries write it; hosts read it to create
// objects by ProgID.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillon/com/com_types.h"

class ComponentRegistry {
 public:
  struct Section {
    std::string header;  // e.g. "CLSID {...}"
    std::vector<std::pair<std::string, std::string>> entries;
  };

  // $XDG_CONFIG_HOME/tagwright/components (~/.config when unset).
  static std::string DefaultPath();

  explicit ComponentRegistry(std::string path = DefaultPath());

  // Reads the file; a missing file is an empty registry. Holds the
  // registry's lock until Save() or destruction when `forUpdate` is set,
  // so that two registrations do not overwrite each other.
  HRESULT Load(bool forUpdate = false);
  // Writes the file atomically (a temporary file renamed over it).
  HRESULT Save();
  ~ComponentRegistry();
  ComponentRegistry(const ComponentRegistry&) = delete;
  ComponentRegistry& operator=(const ComponentRegistry&) = delete;

  const std::string& Path() const { return path_; }
  const Section* Find(std::string_view header) const;
  // Replaces (or adds) the whole section.
  void Put(Section section);
  bool Remove(std::string_view header);
  // Adds a value to a key that may hold several (no duplicates).
  void AddValue(std::string_view header, std::string_view key, std::string_view value);
  bool RemoveValue(std::string_view header, std::string_view key, std::string_view value);

  static std::optional<std::string> Value(const Section& section, std::string_view key);
  static std::vector<std::string> Values(const Section& section, std::string_view key);

  // Look-ups hosts need.
  std::optional<CLSID> ClassOfProgId(std::string_view progId) const;
  std::optional<std::string> ServerOf(const CLSID& clsid) const;
  std::vector<CATID> CategoriesOf(const CLSID& clsid) const;
  std::optional<std::string> CategoryDescription(const CATID& catid, LCID locale) const;

  static std::string ClassHeader(const CLSID& clsid);
  static std::string ProgIdHeader(std::string_view progId);
  static std::string TypeLibHeader(const GUID& libid, uint16_t major, uint16_t minor);
  static std::string InterfaceHeader(const IID& iid);
  static std::string CategoryHeader(const CATID& catid);

 private:
  Section& SectionFor(std::string_view header);

  std::string path_;
  std::vector<Section> sections_;
  int lockFd_ = -1;
};
