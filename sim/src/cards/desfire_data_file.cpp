/*
 * Holds the bytes of a data file; writes to a backup file go to a second copy until the commit.
 */
#include "cards/desfire_data_file.h"

#include <algorithm>

#include "hex_text.h"

namespace sim {

void DesfireDataFile::Write(size_t offset, std::span<const uint8_t> data) {
  Bytes* target = &data_;
  if (Backup()) {
    // Copied only once, so later writes build on earlier ones.
    if (!pending_) pending_ = data_;
    target = &*pending_;
  }
  std::copy(data.begin(), data.end(), target->begin() + static_cast<std::ptrdiff_t>(offset));
}

// A backup file of 33 bytes takes 2 * 64 = 128.
size_t DesfireDataFile::MemorySize() const { return MemoryBlocksFor(data_.size()) * (Backup() ? 2 : 1); }

void DesfireDataFile::Commit() {
  if (pending_) data_ = std::move(*pending_);
  pending_.reset();
}

std::string DesfireDataFile::Contents() const { return HexString(data_); }

Bytes DesfireDataFile::TypeSettings() const {
  Bytes settings;
  AppendThreeBytes(settings, data_.size());
  return settings;
}

}  // namespace sim
