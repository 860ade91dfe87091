// Protection of the key entries of the settings file.
//
// Card and reader keys are never written to a settings file in the clear.
// Each value is encrypted and authenticated (ChaCha20-Poly1305) under a
// per-user 256-bit secret that lives in a key file readable by its owner
// only, and written as hexadecimal text after a recognisable prefix, so the
// entry keeps its place in the "Key = value" line and survives the loader's
// blank removal and splitting. A file saved under another account, or a
// value altered by hand, fails authentication and is reported instead of
// yielding a wrong key. Values without the prefix come from files written
// before keys were protected and are taken as they stand.
//
// Key values never appear in error messages.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/settings/file_result.h"

namespace settings {

// Marks a protected value: "TWP1:" followed by the hexadecimal nonce,
// ciphertext and authentication tag.
inline constexpr std::string_view kProtectedPrefix = "TWP1:";

inline constexpr std::string_view kKeyFileName = "settings.key";

class KeyProtection {
 public:
  // Uses the key file at `keyFile`; it is read, or created, on first use.
  explicit KeyProtection(std::filesystem::path keyFile);
  KeyProtection(const KeyProtection&) = delete;
  KeyProtection& operator=(const KeyProtection&) = delete;
  ~KeyProtection();

  // The user's key file: $XDG_CONFIG_HOME/tagwright/settings.key, or
  // ~/.config/tagwright/settings.key when XDG_CONFIG_HOME is unset or not an
  // absolute path.
  static fileio::Result<std::filesystem::path> DefaultKeyFilePath();

  static bool IsProtected(std::string_view value);

  // The protected form of `plain`; an empty text stays empty. Creates the
  // key file when there is none yet.
  fileio::Result<std::string> Protect(std::string_view plain);

  // The plain text of a protected value; a value without the prefix is
  // returned unchanged. Fails when the value is damaged, was protected
  // under another key, or the key file is missing or unsafe.
  fileio::Result<std::string> Unprotect(std::string_view value);

  static constexpr std::size_t kKeySize = 32;

 private:
  fileio::Status EnsureKey(bool createWhenMissing);

  std::filesystem::path keyFile_;
  std::array<std::uint8_t, kKeySize> key_{};
  bool haveKey_ = false;
};

}  // namespace settings
