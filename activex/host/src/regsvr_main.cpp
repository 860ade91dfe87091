// quillon-regsvr [-u] PATH: loads a component library and calls its
// DllRegisterServer (or, with -u, DllUnregisterServer).
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "quillon/com/com_types.h"

namespace {

using RegistrationEntry = HRESULT (*)();

int Usage() {
  std::fprintf(stderr, "usage: quillon-regsvr [-u] PATH/libquillon.so\n");
  return 2;
}

}  // namespace

// Exits with 0 on success, 1 when loading or registration fails and 2 on wrong usage.
int main(int argc, char** argv) {
  bool unregister = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    // The switch may stand before or after the path; a second path is a usage error.
    if (std::strcmp(argv[i], "-u") == 0) {
      unregister = true;
    } else if (path == nullptr) {
      path = argv[i];
    } else {
      return Usage();
    }
  }
  if (path == nullptr) return Usage();
  // A path without a slash would make the loader search its own folders.
  const std::string libraryPath = std::strchr(path, '/') != nullptr ? path : std::string("./") + path;
  // RTLD_NOW resolves all functions at load time, so a missing symbol shows up here with a dlerror
  // text and not in the middle of registration.
  void* library = ::dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "quillon-regsvr: cannot load %s: %s\n", path, ::dlerror());
    return 1;
  }
  const char* entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  // The name must match the library's export exactly, and the pointer is valid only until dlclose.
  // The result is a plain number and can be examined after that.
  const auto entry = reinterpret_cast<RegistrationEntry>(::dlsym(library, entryName));
  if (entry == nullptr) {
    std::fprintf(stderr, "quillon-regsvr: %s has no %s\n", path, entryName);
    ::dlclose(library);
    return 1;
  }
  const HRESULT hr = entry();
  ::dlclose(library);
  if (FAILED(hr)) {
    std::fprintf(stderr, "quillon-regsvr: %s in %s failed: %s\n", entryName, path, HresultText(hr).c_str());
    return 1;
  }
  std::printf("%s in %s succeeded.\n", entryName, path);
  return 0;
}
