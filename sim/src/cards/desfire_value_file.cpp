/*
 * Collects credits and debits in a pending copy of the value that Commit makes permanent and Abort
 * discards. Credit, Debit and LimitedCredit all go through MoveTo, which checks the limits and
 * opens the pending change on first use.
 */
#include "cards/desfire_value_file.h"

namespace sim {

DesfireValueFile::Pending& DesfireValueFile::PendingChange() {
  if (!pending_) pending_ = Pending{value_, 0, false};
  return *pending_;
}

int64_t DesfireValueFile::Current() const { return pending_ ? pending_->value : value_; }

DesfireStatus DesfireValueFile::MoveTo(int64_t value) {
  // The sum is 64 bits wide, so a 32-bit value plus a 32-bit amount is compared with the limits
  // without wrapping. A refused move leaves the pending state untouched.
  if (value < limits_.lower || value > limits_.upper) return DesfireStatus::kBoundaryError;
  PendingChange().value = value;
  return DesfireStatus::kOk;
}

DesfireStatus DesfireValueFile::Credit(int64_t amount) { return MoveTo(Current() + amount); }

DesfireStatus DesfireValueFile::Debit(int64_t amount) {
  const DesfireStatus status = MoveTo(Current() - amount);
  // A successful MoveTo has created pending_, so it can be dereferenced here.
  if (status == DesfireStatus::kOk) pending_->debited += amount;
  return status;
}

DesfireStatus DesfireValueFile::LimitedCredit(int64_t amount) {
  if (!limitedCreditEnabled_) return DesfireStatus::kPermissionDenied;
  if (amount > limitedCreditValue_ || (pending_ && pending_->limitedCredit)) return DesfireStatus::kBoundaryError;
  const DesfireStatus status = MoveTo(Current() + amount);
  if (status == DesfireStatus::kOk) pending_->limitedCredit = true;
  return status;
}

void DesfireValueFile::Commit() {
  if (!pending_) return;
  value_ = static_cast<int32_t>(pending_->value);
  // A committed debit of 30 allows a later limited credit of up to 30. A transaction without
  // debits keeps the earlier allowance, and one with a limited credit ends at 0 even if it also
  // debited, hence the order of these two lines.
  if (pending_->debited > 0) limitedCreditValue_ = pending_->debited;
  if (pending_->limitedCredit) limitedCreditValue_ = 0;
  pending_.reset();
}

size_t DesfireValueFile::MemorySize() const { return MemoryBlocksFor(1); }

Bytes DesfireValueFile::TypeSettings() const {
  Bytes settings;
  AppendFourBytes(settings, limits_.lower);
  AppendFourBytes(settings, limits_.upper);
  AppendFourBytes(settings, limitedCreditValue_);
  settings.push_back(limitedCreditEnabled_ ? 0x01 : 0x00);
  return settings;
}

}  // namespace sim
