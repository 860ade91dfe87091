// A file of a DESFire application: its type, communication setting and
// access rights. Backup, value and record files are transactional: their
// changes wait for Commit Transaction and vanish with Abort Transaction.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "cards/desfire_access.h"
#include "crypto/des_cipher.h"
#include "little_endian.h"

namespace sim {

enum class DesfireFileType : uint8_t {
  kStandard = 0x00,
  kBackup = 0x01,
  kValue = 0x02,
  kLinearRecord = 0x03,
  kCyclicRecord = 0x04,
};

class DesfireFile {
 public:
  // `comSet` must be a valid communication setting (ProtectionOfComSet).
  DesfireFile(DesfireFileType type, uint8_t comSet, DesfireAccess access)
      : type_(type), comSet_(comSet), access_(access) {}
  virtual ~DesfireFile() = default;

  DesfireFileType Type() const { return type_; }
  Protection FileProtection() const { return ProtectionOfComSet(comSet_).value_or(Protection::kPlain); }
  const DesfireAccess& Access() const { return access_; }
  void ChangeSettings(uint8_t comSet, DesfireAccess access);

  // As Get File Settings answers: type, communication setting, access
  // rights, then the settings of the file type.
  Bytes Settings() const;
  // EEPROM taken, in bytes.
  virtual size_t MemorySize() const = 0;
  virtual bool HasPendingChanges() const { return false; }
  virtual void Commit() {}
  virtual void Abort() {}
  // The committed contents, for the control channel.
  virtual std::string Contents() const = 0;

 protected:
  virtual Bytes TypeSettings() const = 0;

 private:
  DesfireFileType type_;
  uint8_t comSet_;
  DesfireAccess access_;
};

// EEPROM is taken in blocks of 32 bytes.
size_t MemoryBlocksFor(size_t bytes);

}  // namespace sim
