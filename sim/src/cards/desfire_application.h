// A DESFire application: its AID, key settings, keys and files. The card's
// master level is an application too (AID 000000, one key, no files).
//
// Key settings: bit 0 the master key may be changed, bit 1 listing (file
// IDs, file settings, key settings; at the master level the application
// IDs) is free, bit 2 creating and deleting files (at the master level:
// creating applications) is free, bit 3 the key settings may be changed,
// bits 4-7 (applications only) the key needed to change keys: 0h-Dh that
// key, Eh the key itself, Fh keys other than the master key are frozen.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>

#include "cards/desfire_file.h"

namespace sim {

using Aid = std::array<uint8_t, 3>;

inline constexpr uint8_t kSettingMasterKeyChangeable = 0x01;
inline constexpr uint8_t kSettingFreeListing = 0x02;
inline constexpr uint8_t kSettingFreeCreateDelete = 0x04;
inline constexpr uint8_t kSettingConfigurationChangeable = 0x08;

class DesfireApplication {
 public:
  // Every key starts as 16 zero bytes (single DES, version 0).
  DesfireApplication(const Aid& aid, uint8_t keySettings, size_t keyCount);

  const Aid& Id() const { return aid_; }
  uint8_t KeySettings() const { return keySettings_; }
  void SetKeySettings(uint8_t settings) { keySettings_ = settings; }
  bool Allows(uint8_t setting) const { return (keySettings_ & setting) != 0; }
  // The key that changes the keys other than the master key (high nibble).
  uint8_t ChangeKeyRight() const { return static_cast<uint8_t>(keySettings_ >> 4); }

  size_t KeyCount() const { return keys_.size(); }
  bool HasKey(size_t number) const { return number < keys_.size(); }
  const DesfireKey& Key(size_t number) const { return keys_[number]; }
  void SetKey(size_t number, const DesfireKey& key) { keys_[number] = key; }
  // The key version lives in the parity bits of the key's first 8 bytes:
  // bit 0 of byte 0 is the version's highest bit.
  uint8_t KeyVersion(size_t number) const;

  DesfireFile* File(uint8_t number) const;
  void AddFile(uint8_t number, std::unique_ptr<DesfireFile> file) { files_[number] = std::move(file); }
  void DeleteFile(uint8_t number) { files_.erase(number); }
  Bytes FileIds() const;

  size_t MemorySize() const;
  bool HasPendingChanges() const;
  void CommitTransaction();
  void AbortTransaction();

  // One line for the control channel.
  std::string Describe() const;

 private:
  Aid aid_;
  uint8_t keySettings_;
  std::vector<DesfireKey> keys_;
  std::map<uint8_t, std::unique_ptr<DesfireFile>> files_;
};

}  // namespace sim
