// The reader's key table for my-d S, DESFire and Mifare keys, with its own
// login, as the raw commands "ar", "it", "rt", "uk", "uc", "ia" and "ua"
// reach it.
//
// Each key type (1 my-d S, 2 DESFire, 3 Mifare) has 16 entries: a 16-byte
// key (a key with equal halves is single DES), user data (6 bytes for
// my-d S, 10 otherwise), for my-d S the key type A or B, and two bytes of
// access rights. The factory table holds in entry 0 of every type the zero
// key with rights FFFFh. Login ("ar" 01 type index, then "ar" 02) is a
// mutual challenge-response under an entry's key; changing the table needs
// a login with a key whose access rights have bit 0 set. New keys arrive
// enciphered under the login key.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "crypto/des_cipher.h"
#include "reader/reply.h"

namespace sim {

class KeyTable {
 public:
  static constexpr int kTypes = 3;
  static constexpr int kEntries = 16;

  KeyTable() { Reset(); }

  // Runs one of the table's commands; `command` is its wire text.
  Reply Run(std::string_view command, std::span<const uint8_t> data);
  // The my-d S key of entry `index`, for the reader's own use ("as").
  std::optional<DesfireKey> MydsKey(uint8_t index) const;
  // A card was selected, the reader reset: the login ends.
  void Logout() {
    session_.reset();
    challenge_.reset();
  }

 private:
  struct Entry {
    bool present = false;
    DesfireKey key{};
    std::vector<uint8_t> userData;
    uint8_t myDsType = 0;  // 01h A, 02h B
    uint16_t rights = 0;
  };
  struct Pending {
    DesfireKey key;
    CipherBlock challenge;
    uint16_t rights;
  };
  struct Session {
    DesfireKey key;
    uint16_t rights;
  };

  void Reset();
  Entry* Find(uint8_t type, uint8_t index);
  bool MayChange() const;

  Reply Login(std::span<const uint8_t> data);
  Reply Status(std::span<const uint8_t> data);
  Reply ResetTable(std::span<const uint8_t> data);
  Reply UpdateKey(std::span<const uint8_t> data);
  Reply ChangeType(std::span<const uint8_t> data);
  Reply ReadRights(std::span<const uint8_t> data);
  Reply WriteRights(std::span<const uint8_t> data);

  std::array<std::array<Entry, kEntries>, kTypes> entries_;
  std::optional<Pending> challenge_;
  std::optional<Session> session_;
};

}  // namespace sim
