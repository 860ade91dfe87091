// The exports of libquillon.so: class objects, unloading, and
// self-registration in the per-user component registry.
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "quillon/com/class_factory.h"
#include "quillon/com/component_registry.h"
#include "quillon/quillon.h"
#include "quillon_ctrl.h"
#include "quillon_prop_page.h"
#include "quillon_type_library.h"

// C linkage keeps the exported names unmangled, so that a loader finds "DllRegisterServer" through
// dlsym exactly as written. The default visibility keeps them exported even when the library is
// built with hidden symbols.
#define QUILLON_EXPORT extern "C" __attribute__((visibility("default")))

namespace quillon {

namespace {

constexpr std::string_view kControlName = "Quillon Control";
constexpr std::string_view kPropPageName = "Quillon Property Page";
// Under COM's apartment model an object is called on the thread that created it.
constexpr std::string_view kThreading = "Apartment";
// Recompose on resize, can't link inside, inside-out, activate when
// visible, set client site first.
constexpr std::string_view kMiscStatus = "0x20191";
constexpr std::string_view kToolboxBitmap = "1";
constexpr std::string_view kSafeForInitializingText = "Controls safely initializable from persistent data!";
constexpr std::string_view kSafeForScriptingText = "Controls safely  scriptable!";
// The locale id of US English in hexadecimal, 0x409, without the leading zero that the type
// library's "0409" carries. It is the key under which a category's description is stored.
constexpr std::string_view kEnglishLocaleKey = "409";

// The absolute path of this library, as hosts must load it.
std::string LibraryPath() {
  // dladdr maps the address of a function of this library back to the file it was loaded from, so
  // the path follows the library wherever it is installed. The result is empty when the lookup
  // fails.
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) == 0 || info.dli_fname == nullptr) return {};
  // The overload with an error code does not throw. It resolves symbolic links and relative parts;
  // when that fails, the name the loader reported is used as it stands.
  std::error_code error;
  const auto path = std::filesystem::canonical(info.dli_fname, error);
  return error ? std::string(info.dli_fname) : path.string();
}

// Joins the two numbers with a dot: major 1 and minor 0 give "1.0".
std::string VersionText(const TypeLibraryDescription& library) {
  return std::to_string(library.majorVersion) + "." + std::to_string(library.minorVersion);
}

// Writes one section for the library and one for each dispatch interface, which points back to the
// library by GUID. Of the three types described, _DQuillon and _DQuillonEvents get an interface
// section; the coclass is skipped here because PutClasses registers it.
void PutTypeLibrary(ComponentRegistry& registry, const std::string& server) {
  const TypeLibraryDescription& library = QuillonTypeLibrary();
  registry.Put({ComponentRegistry::TypeLibHeader(library.guid, library.majorVersion, library.minorVersion),
                {{"name", std::string(library.name)},
                 {"locale", "0409"},
                 {"server", server},
                 {"help-file", std::string(library.helpFile)},
                 {"help-string", std::string(library.helpString)}}});
  for (const TypeDescription& type : library.types) {
    if (type.kind != TypeKind::kDispatch) continue;
    registry.Put({ComponentRegistry::InterfaceHeader(type.guid),
                  {{"name", std::string(type.name)}, {"typelib", GuidToString(library.guid)}}});
  }
}

// Builds its headers from the same description as PutTypeLibrary. A GUID or version number changed
// between registering and unregistering therefore makes it look for other sections than those
// written before.
void RemoveTypeLibrary(ComponentRegistry& registry) {
  const TypeLibraryDescription& library = QuillonTypeLibrary();
  registry.Remove(ComponentRegistry::TypeLibHeader(library.guid, library.majorVersion, library.minorVersion));
  for (const TypeDescription& type : library.types) {
    if (type.kind == TypeKind::kDispatch) registry.Remove(ComponentRegistry::InterfaceHeader(type.guid));
  }
}

// Gives the control and its property page two sections each: the ProgID section leads from the
// name to the CLSID, and the class section names the library file to load. Keep RemoveClasses in
// step when a section is added here.
void PutClasses(ComponentRegistry& registry, const std::string& server) {
  const TypeLibraryDescription& library = QuillonTypeLibrary();
  registry.Put({ComponentRegistry::ClassHeader(CLSID_Quillon),
                {{"name", std::string(kControlName)},
                 {"server", server},
                 {"progid", std::string(kControlProgId)},
                 {"threading", std::string(kThreading)},
                 {"misc-status", std::string(kMiscStatus)},
                 {"toolbox-bitmap", std::string(kToolboxBitmap)},
                 {"typelib", GuidToString(library.guid)},
                 {"version", VersionText(library)}}});
  registry.Put({ComponentRegistry::ProgIdHeader(kControlProgId),
                {{"clsid", GuidToString(CLSID_Quillon)}, {"name", std::string(kControlName)}}});
  registry.Put({ComponentRegistry::ClassHeader(CLSID_QuillonPropPage),
                {{"name", std::string(kPropPageName)},
                 {"server", server},
                 {"progid", std::string(kPropPageProgId)},
                 {"threading", std::string(kThreading)}}});
  registry.Put({ComponentRegistry::ProgIdHeader(kPropPageProgId),
                {{"clsid", GuidToString(CLSID_QuillonPropPage)}, {"name", std::string(kPropPageName)}}});
}

void RemoveClasses(ComponentRegistry& registry) {
  registry.Remove(ComponentRegistry::ClassHeader(CLSID_Quillon));
  registry.Remove(ComponentRegistry::ProgIdHeader(kControlProgId));
  registry.Remove(ComponentRegistry::ClassHeader(CLSID_QuillonPropPage));
  registry.Remove(ComponentRegistry::ProgIdHeader(kPropPageProgId));
}

// Writes in two places: the description goes under the category itself, the membership into the
// control's class section. Both safety categories use the same key "implemented-category", which
// is why values are added here rather than a whole section put.
void PutCategory(ComponentRegistry& registry, const CATID& catid, std::string_view description) {
  registry.AddValue(ComponentRegistry::CategoryHeader(catid), kEnglishLocaleKey, description);
  registry.AddValue(ComponentRegistry::ClassHeader(CLSID_Quillon), "implemented-category", GuidToString(catid));
}

// Withdraws only the control's membership. The category's own description stays, since a component
// category can be shared with other components.
void RemoveFromCategory(ComponentRegistry& registry, const CATID& catid) {
  registry.RemoveValue(ComponentRegistry::ClassHeader(CLSID_Quillon), "implemented-category", GuidToString(catid));
}

// Runs one step of (un)registration and saves it; the step's HRESULT when
// the registry cannot be written.
template <typename Step>
HRESULT SaveStep(ComponentRegistry& registry, HRESULT failure, Step step) {
  // The step changes the registry object and Save then writes it out, so a step needs no error
  // handling of its own. The caller picks the failure code, which tells which part of the
  // registration could not be saved.
  step();
  return SUCCEEDED(registry.Save()) ? S_OK : failure;
}

}  // namespace

}  // namespace quillon

using namespace quillon;

// Hands out a class factory for one of the two classes. The result pointer is cleared first, so it
// is null on an unknown class as well.
QUILLON_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  IClassFactory* factory = nullptr;
  if (clsid == CLSID_Quillon) {
    factory = new ClassFactory<CQuillonCtrl>();
  } else if (clsid == CLSID_QuillonPropPage) {
    factory = new ClassFactory<CQuillonPropPage>();
  } else {
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  // QueryInterface takes the caller's reference and Release drops the one from creation. If the
  // interface is not offered, that Release is the last one and destroys the factory.
  const HRESULT hr = factory->QueryInterface(iid, object);
  factory->Release();
  return hr;
}

// S_FALSE is a success code too, so a caller has to compare with S_OK; SUCCEEDED would hold for
// both answers.
QUILLON_EXPORT HRESULT DllCanUnloadNow() { return ModuleLock::Unlocked() ? S_OK : S_FALSE; }

// Saves after each of four steps: type library, classes, then the two categories. The first save
// that fails ends the run with its step's code, and the steps saved before it stay in place.
QUILLON_EXPORT HRESULT DllRegisterServer() {
  const std::string server = LibraryPath();
  ComponentRegistry registry;
  if (FAILED(registry.Load(true))) return SELFREG_E_TYPELIB;
  if (const HRESULT hr = SaveStep(registry, SELFREG_E_TYPELIB, [&] { PutTypeLibrary(registry, server); }); FAILED(hr)) {
    return hr;
  }
  if (const HRESULT hr = SaveStep(registry, SELFREG_E_CLASS, [&] { PutClasses(registry, server); }); FAILED(hr)) {
    return hr;
  }
  // The category steps follow PutClasses because they add to the control's class section, which
  // that step puts.
  if (const HRESULT hr = SaveStep(registry, REGDB_E_WRITEREGDB,
                                  [&] { PutCategory(registry, CATID_SafeForInitializing, kSafeForInitializingText); });
      FAILED(hr)) {
    return hr;
  }
  return SaveStep(registry, REGDB_E_WRITEREGDB,
                  [&] { PutCategory(registry, CATID_SafeForScripting, kSafeForScriptingText); });
}

QUILLON_EXPORT HRESULT DllUnregisterServer() {
  ComponentRegistry registry;
  if (FAILED(registry.Load(true))) return SELFREG_E_TYPELIB;
  if (const HRESULT hr = SaveStep(registry, SELFREG_E_TYPELIB, [&] { RemoveTypeLibrary(registry); }); FAILED(hr)) {
    return hr;
  }
  if (const HRESULT hr = SaveStep(registry, SELFREG_E_CLASS, [&] { RemoveClasses(registry); }); FAILED(hr)) return hr;
  // Both memberships go in one step with a single save, whereas registration saves after each
  // category.
  return SaveStep(registry, REGDB_E_WRITEREGDB, [&] {
    RemoveFromCategory(registry, CATID_SafeForInitializing);
    RemoveFromCategory(registry, CATID_SafeForScripting);
  });
}
