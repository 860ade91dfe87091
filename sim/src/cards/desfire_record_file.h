// Linear and cyclic record files: records of a fixed size, the newest last.
// A transaction writes one new record (several writes fill it at their
// offsets); the commit appends it. A linear file refuses a record when it is
// full; a cyclic file keeps one record in reserve and drops its oldest.
#pragma once

#include <deque>
#include <optional>

#include "cards/desfire_file.h"
#include "cards/desfire_status.h"

namespace sim {

class DesfireRecordFile : public DesfireFile {
 public:
  DesfireRecordFile(DesfireFileType type, uint8_t comSet, DesfireAccess access, size_t recordSize, size_t maxRecords)
      : DesfireFile(type, comSet, access), recordSize_(recordSize), maxRecords_(maxRecords) {}

  size_t RecordSize() const { return recordSize_; }
  // Writes into the transaction's new record; kBoundaryError when a linear
  // file is full. `offset` + the data must lie within a record.
  DesfireStatus Write(size_t offset, std::span<const uint8_t> data);
  // `count` records (0: all) from the record `offset` back from the newest,
  // oldest first; empty when they do not exist.
  std::optional<Bytes> Read(size_t offset, size_t count) const;
  // Empties the file at the commit.
  void Clear();

  size_t MemorySize() const override { return MemoryBlocksFor(recordSize_ * maxRecords_); }
  bool HasPendingChanges() const override { return pendingRecord_.has_value() || pendingClear_; }
  void Commit() override;
  void Abort() override;
  std::string Contents() const override;

 protected:
  Bytes TypeSettings() const override;

 private:
  bool Cyclic() const { return Type() == DesfireFileType::kCyclicRecord; }
  // Records the file can hold once committed.
  size_t Capacity() const { return Cyclic() ? maxRecords_ - 1 : maxRecords_; }
  size_t RecordsAfterCommit() const;

  size_t recordSize_;
  size_t maxRecords_;
  std::deque<Bytes> records_;  // oldest first
  std::optional<Bytes> pendingRecord_;
  bool pendingClear_ = false;
};

}  // namespace sim
