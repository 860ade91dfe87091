// Creates registered objects: the host's side of the component registry.
// Finds the class of a ProgID (or "{clsid}"), loads the library that
// serves it once, and asks its DllGetClassObject for a class factory.
// Libraries stay loaded while the loader lives; at its end each one whose
// DllCanUnloadNow agrees is unloaded.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "quillon/com/component_registry.h"
#include "quillon/com/unknown.h"

class ComponentLoader {
 public:
  explicit ComponentLoader(std::string registryPath = ComponentRegistry::DefaultPath());
  ~ComponentLoader();
  ComponentLoader(const ComponentLoader&) = delete;
  ComponentLoader& operator=(const ComponentLoader&) = delete;

  // CO_E_CLASSSTRING for an unknown ProgID, REGDB_E_CLASSNOTREG for a class
  // without a library, CO_E_DLLNOTFOUND when the library does not load,
  // CO_E_ERRORINDLL when it lacks DllGetClassObject; else the factory's.
  HRESULT CreateInstance(std::string_view progIdOrClsid, const IID& iid, void** object);
  // Why the last library failed to load (the loader's message).
  const std::string& LastLoadError() const { return lastLoadError_; }

 private:
  using GetClassObject = HRESULT (*)(const CLSID&, const IID&, void**);
  void* LibraryFor(const std::string& path);

  std::string registryPath_;
  std::map<std::string, void*> libraries_;
  std::string lastLoadError_;
};
