// A value file: a signed 32-bit value between a lower and an upper limit,
// changed by credit, debit and limited credit. Changes wait for the commit.
// A limited credit may give back at most what the debits of the last
// committed transaction took, once.
#pragma once

#include <optional>

#include "cards/desfire_file.h"
#include "cards/desfire_status.h"

namespace sim {

struct ValueLimits {
  int32_t lower = 0;
  int32_t upper = 0;
};

class DesfireValueFile : public DesfireFile {
 public:
  DesfireValueFile(uint8_t comSet, DesfireAccess access, ValueLimits limits, int32_t value, bool limitedCredit)
      : DesfireFile(DesfireFileType::kValue, comSet, access),
        limits_(limits),
        value_(value),
        limitedCreditEnabled_(limitedCredit) {}

  // The committed value.
  int32_t Value() const { return value_; }
  // Amounts are not negative (the caller checks). kBoundaryError when the
  // result leaves the limits; kPermissionDenied for a limited credit the
  // file does not allow.
  DesfireStatus Credit(int64_t amount);
  DesfireStatus Debit(int64_t amount);
  DesfireStatus LimitedCredit(int64_t amount);

  size_t MemorySize() const override;
  bool HasPendingChanges() const override { return pending_.has_value(); }
  void Commit() override;
  void Abort() override { pending_.reset(); }
  std::string Contents() const override { return std::to_string(value_); }

 protected:
  Bytes TypeSettings() const override;

 private:
  struct Pending {
    int64_t value = 0;
    int64_t debited = 0;
    bool limitedCredit = false;
  };

  Pending& PendingChange();
  // The value with the pending changes.
  int64_t Current() const;
  DesfireStatus MoveTo(int64_t value);

  ValueLimits limits_;
  int32_t value_;
  bool limitedCreditEnabled_;
  int64_t limitedCreditValue_ = 0;
  std::optional<Pending> pending_;
};

}  // namespace sim
