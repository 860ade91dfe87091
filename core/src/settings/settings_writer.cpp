/*
 * Builds the settings text in memory, entry by entry. Heading remembers the section, which Text
 * needs to decide whether an entry is encrypted, so a section's heading must be written before its
 * entries.
 */
#include "core/settings/settings_writer.h"

#include <string_view>

#include "core/hex/hex_convert.h"
#include "core/settings/key_protection.h"
#include "core/settings/settings_text.h"

namespace settings {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kStructuralCharacters = "[]=\r\n";

}  // namespace

void SettingsWriter::Heading(std::string_view section) {
  section_ = section;
  text_ += '[';
  text_ += section;
  text_ += ']';
  text_ += kLineEnd;
}

// Drops the characters at which the reader splits the text: "a=b" is stored as "ab". This happens
// before encryption, so decryption later returns the filtered text.
void SettingsWriter::Text(std::string_view key, std::string_view value) {
  std::string carried;
  carried.reserve(value.size());
  for (char c : value) {
    if (kStructuralCharacters.find(c) == std::string_view::npos) carried += c;
  }
  if (protection_ && IsKeyEntry(section_, key)) {
    ProtectedEntry(key, carried);
  } else {
    Entry(key, carried);
  }
}

void SettingsWriter::ProtectedEntry(std::string_view key, std::string_view plain) {
  fileio::Result<std::string> sealed = protection_->Protect(plain);
  if (sealed) {
    Entry(key, sealed.value());
    return;
  }
  // Only the first failure is kept. The entry is written empty, so the value does not land in the
  // text unencrypted.
  if (!keyFailure_) keyFailure_ = sealed.failure();
  Entry(key, {});
}

void SettingsWriter::Number(std::string_view key, int value) { Entry(key, std::to_string(value)); }

void SettingsWriter::HexByte(std::string_view key, std::uint8_t value) { Entry(key, ByteToHex(value)); }

void SettingsWriter::EmptyLine() { text_ += kLineEnd; }

void SettingsWriter::Entry(std::string_view key, std::string_view value) {
  text_ += key;
  text_ += " = ";
  text_ += value;
  text_ += kLineEnd;
}

}  // namespace settings
