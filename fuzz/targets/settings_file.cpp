// The settings file: any text is searched for every page's section and
// every entry a page reads, key entries unprotected with the user's key;
// protected values survive a round trip through protection.
#include "core/settings/key_protection.h"
#include "core/settings/settings_text.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A key file of its own in a private scratch directory, made once per run
// and removed at exit.
std::filesystem::path& ScratchDirectory() {
  static std::filesystem::path directory;
  return directory;
}

settings::KeyProtection& Protection() {
  static settings::KeyProtection* protection = [] {
    char pattern[] = "/tmp/tagwright-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    ScratchDirectory() = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchDirectory(), ignored);
    });
    return new settings::KeyProtection(ScratchDirectory() / settings::kKeyFileName);
  }();
  return *protection;
}

// Entries the pages read besides the key entries.
constexpr std::string_view kOtherKeys[] = {"Loop", "HideRemarks", "Command", "Data", "Version", "Block", "Operation"};

void ReadSection(const std::string& text, std::string_view name) {
  std::optional<settings::SettingsSection> section = settings::SettingsSection::Find(text, name);
  if (!section) return;
  std::vector<settings::KeyEntryFailure> failures;
  section->UnprotectKeysWith(Protection(), failures);
  for (const settings::KeyEntry& entry : settings::kKeyEntries) {
    if (entry.section == name) section->Value(entry.key);
  }
  for (std::string_view key : kOtherKeys) section->Number(key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string value = input.ConsumeRandomLengthString(64);
  const std::string text = input.ConsumeRemainingBytesAsString();

  for (std::string_view name : settings::kSectionNames) ReadSection(text, name);
  settings::ParseDecimal(text);
  Protection().Unprotect(text);

  const auto sealed = Protection().Protect(value);
  if (!sealed) __builtin_trap();
  const auto opened = Protection().Unprotect(sealed.value());
  if (!opened || opened.value() != value) __builtin_trap();
  return 0;
}
