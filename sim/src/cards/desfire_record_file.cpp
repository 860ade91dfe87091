/*
 * Keeps committed records in a deque and at most one new record, plus a clear flag, as the open
 * transaction. Write and Clear touch only the pending part, Read and Contents see only committed
 * records, and Commit or Abort closes the transaction.
 */
#include "cards/desfire_record_file.h"

#include <algorithm>

#include "hex_text.h"

namespace sim {

// A pending clear counts as done, so a full linear file accepts a new record in the same
// transaction.
size_t DesfireRecordFile::RecordsAfterCommit() const { return pendingClear_ ? 0 : records_.size(); }

DesfireStatus DesfireRecordFile::Write(size_t offset, std::span<const uint8_t> data) {
  // Only the first write of a transaction checks for room and creates the zero-filled record;
  // later writes fill in the same one.
  if (!pendingRecord_) {
    if (!Cyclic() && RecordsAfterCommit() >= Capacity()) return DesfireStatus::kBoundaryError;
    pendingRecord_ = Bytes(recordSize_, 0);
  }
  std::copy(data.begin(), data.end(), pendingRecord_->begin() + static_cast<std::ptrdiff_t>(offset));
  return DesfireStatus::kOk;
}

std::optional<Bytes> DesfireRecordFile::Read(size_t offset, size_t count) const {
  const size_t stored = records_.size();
  if (offset >= stored) return std::nullopt;
  if (count == 0) count = stored - offset;
  if (count > stored - offset) return std::nullopt;
  Bytes data;
  // With 5 records stored, offset 1 and count 2 give oldest = 2: records 2 and 3 are returned and
  // the newest, 4, is skipped.
  const size_t oldest = stored - offset - count;
  for (size_t i = oldest; i < oldest + count; ++i) data.insert(data.end(), records_[i].begin(), records_[i].end());
  return data;
}

void DesfireRecordFile::Clear() {
  pendingClear_ = true;
  // A record written before the clear is dropped; one written after it survives, since Commit
  // clears first and then appends.
  pendingRecord_.reset();
}

void DesfireRecordFile::Commit() {
  if (pendingClear_) records_.clear();
  if (pendingRecord_) records_.push_back(std::move(*pendingRecord_));
  while (records_.size() > Capacity()) records_.pop_front();
  Abort();
}

void DesfireRecordFile::Abort() {
  pendingRecord_.reset();
  pendingClear_ = false;
}

std::string DesfireRecordFile::Contents() const {
  std::string text;
  for (const Bytes& record : records_) {
    if (!text.empty()) text += ',';
    text += HexString(record);
  }
  return text;
}

Bytes DesfireRecordFile::TypeSettings() const {
  Bytes settings;
  AppendThreeBytes(settings, recordSize_);
  AppendThreeBytes(settings, maxRecords_);
  AppendThreeBytes(settings, records_.size());
  return settings;
}

}  // namespace sim
