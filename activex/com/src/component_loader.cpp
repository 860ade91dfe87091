/*
 * Resolves a class through the registry, then through a shared library to a factory and an object.
 * The registry file is read again on each creation, so later registrations are seen, while
 * libraries are cached by path and closed only in the destructor.
 */
#include "quillon/com/component_loader.h"

#include <dlfcn.h>

ComponentLoader::ComponentLoader(std::string registryPath) : registryPath_(std::move(registryPath)) {}

ComponentLoader::~ComponentLoader() {
  using CanUnloadNow = HRESULT (*)();
  for (const auto& [path, handle] : libraries_) {
    const auto canUnload = reinterpret_cast<CanUnloadNow>(::dlsym(handle, "DllCanUnloadNow"));
    // A library that exports the function but answers anything other than S_OK stays mapped, since
    // live objects may still run its code.
    if (canUnload == nullptr || canUnload() == S_OK) ::dlclose(handle);
  }
}

void* ComponentLoader::LibraryFor(const std::string& path) {
  if (const auto loaded = libraries_.find(path); loaded != libraries_.end()) return loaded->second;
  // RTLD_NOW makes missing symbols fail here instead of at a later call; RTLD_LOCAL keeps the
  // libraries' equally named exports apart.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* message = ::dlerror();
    lastLoadError_ = message != nullptr ? message : path;
    return nullptr;
  }
  libraries_.emplace(path, handle);
  return handle;
}

HRESULT ComponentLoader::CreateInstance(std::string_view progIdOrClsid, const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  ComponentRegistry registry(registryPath_);
  if (const HRESULT hr = registry.Load(); FAILED(hr)) return hr;
  std::optional<CLSID> clsid = GuidFromString(progIdOrClsid);
  // Text that does not parse as a braced GUID is taken as a ProgID.
  if (!clsid) clsid = registry.ClassOfProgId(progIdOrClsid);
  if (!clsid) return CO_E_CLASSSTRING;
  const auto server = registry.ServerOf(*clsid);
  if (!server) return REGDB_E_CLASSNOTREG;
  void* library = LibraryFor(*server);
  if (library == nullptr) return CO_E_DLLNOTFOUND;
  const auto getClassObject = reinterpret_cast<GetClassObject>(::dlsym(library, "DllGetClassObject"));
  if (getClassObject == nullptr) return CO_E_ERRORINDLL;
  IClassFactory* factory = nullptr;
  const HRESULT hr = getClassObject(*clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  const HRESULT created = factory->CreateInstance(nullptr, iid, object);
  factory->Release();
  return created;
}
