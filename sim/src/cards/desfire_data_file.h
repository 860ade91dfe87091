// Standard and backup data files: a fixed number of bytes. A standard file
// takes writes at once; a backup file keeps them until the commit.
#pragma once

#include <optional>

#include "cards/desfire_file.h"

namespace sim {

class DesfireDataFile : public DesfireFile {
 public:
  DesfireDataFile(DesfireFileType type, uint8_t comSet, DesfireAccess access, size_t size)
      : DesfireFile(type, comSet, access), data_(size, 0) {}

  size_t Size() const { return data_.size(); }
  // The committed contents.
  std::span<const uint8_t> Data() const { return data_; }
  // `offset` + the data must lie within the file.
  void Write(size_t offset, std::span<const uint8_t> data);

  size_t MemorySize() const override;
  bool HasPendingChanges() const override { return pending_.has_value(); }
  void Commit() override;
  void Abort() override { pending_.reset(); }
  std::string Contents() const override;

 protected:
  Bytes TypeSettings() const override;

 private:
  bool Backup() const { return Type() == DesfireFileType::kBackup; }

  Bytes data_;
  std::optional<Bytes> pending_;
};

}  // namespace sim
