/*
 * Holds the keys and files of one application and answers questions about them by walking its file
 * map. Transactions are passed on to each file, which keeps its own pending changes, and Describe
 * gathers the whole state into one line of text.
 */
#include "cards/desfire_application.h"

#include <array>

#include "hex_text.h"

namespace sim {

namespace {

struct FileTypeName {
  DesfireFileType type;
  std::string_view name;
};

constexpr std::array<FileTypeName, 5> kFileTypeNames = {{
    {DesfireFileType::kStandard, "standard"},
    {DesfireFileType::kBackup, "backup"},
    {DesfireFileType::kValue, "value"},
    {DesfireFileType::kLinearRecord, "linear"},
    {DesfireFileType::kCyclicRecord, "cyclic"},
}};

std::string_view NameOf(DesfireFileType type) {
  for (const FileTypeName& entry : kFileTypeNames) {
    if (entry.type == type) return entry.name;
  }
  return "?";
}

}  // namespace

DesfireApplication::DesfireApplication(const Aid& aid, uint8_t keySettings, size_t keyCount)
    : aid_(aid), keySettings_(keySettings), keys_(keyCount, DesfireKey{}) {}

// Shifts in bit 0 of each of the first bytes, the earliest ending up highest: low bits
// 0,0,0,1,0,0,0,1 give version 11h. `number` is not checked here, so callers need HasKey first.
uint8_t DesfireApplication::KeyVersion(size_t number) const {
  uint8_t version = 0;
  for (size_t i = 0; i < kCipherBlockSize; ++i) version = static_cast<uint8_t>(version << 1 | (keys_[number][i] & 1));
  return version;
}

// The map keeps ownership: the pointer is valid until the file is deleted or replaced by AddFile
// under the same number. Null means there is no such file.
DesfireFile* DesfireApplication::File(uint8_t number) const {
  const auto found = files_.find(number);
  return found == files_.end() ? nullptr : found->second.get();
}

Bytes DesfireApplication::FileIds() const {
  Bytes ids;
  // The map is ordered by file number, so the IDs come out ascending, whatever the order of
  // creation.
  for (const auto& [number, file] : files_) ids.push_back(number);
  return ids;
}

size_t DesfireApplication::MemorySize() const {
  size_t size = 0;
  for (const auto& [number, file] : files_) size += file->MemorySize();
  return size;
}

bool DesfireApplication::HasPendingChanges() const {
  for (const auto& [number, file] : files_) {
    if (file->HasPendingChanges()) return true;
  }
  return false;
}

void DesfireApplication::CommitTransaction() {
  // Each file is told to commit, whether or not it reports pending changes.
  for (const auto& [number, file] : files_) file->Commit();
}

void DesfireApplication::AbortTransaction() {
  for (const auto& [number, file] : files_) file->Abort();
}

// "app=010000 settings=0F keys=2 versions=00,00 file01=standard,comset=01,access=EEEE,data=0000..."
std::string DesfireApplication::Describe() const {
  std::string text = "app=" + HexString(aid_) + " settings=" + HexByte(keySettings_) +
                     " keys=" + std::to_string(keys_.size()) + " versions=";
  for (size_t i = 0; i < keys_.size(); ++i) text += (i > 0 ? "," : "") + HexByte(KeyVersion(i));
  for (const auto& [number, file] : files_) {
    // Relies on the layout of Settings(): the communication setting at index 1 and the two access
    // bytes at 2 and 3, so it needs at least four bytes.
    const Bytes settings = file->Settings();
    text += " file" + HexByte(number) + "=" + std::string(NameOf(file->Type())) + ",comset=" + HexByte(settings[1]) +
            ",access=" + HexString(std::span(settings).subspan(2, 2)) + ",data=" + file->Contents();
  }
  return text;
}

}  // namespace sim
