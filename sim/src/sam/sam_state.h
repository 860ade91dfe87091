// What the simulated SAM keeps: its UID, 128 key entries, 16 key usage
// counters, whether the data ciphers are disabled, and per logical channel
// (0-3) the sessions and authentication steps in progress.
#pragma once

#include <array>
#include <optional>

#include "crypto/des_cipher.h"
#include "sam/sam_key_entry.h"

namespace sim {

inline constexpr size_t kSamKeyEntries = 128;
inline constexpr size_t kSamKucEntries = 16;
inline constexpr size_t kSamLogicalChannels = 4;
inline constexpr size_t kSamUidSize = 7;
using SamUid = std::array<uint8_t, kSamUidSize>;

// The engine authenticated to the SAM with this entry and version.
struct SamHostSession {
  uint8_t keyNumber;
  uint8_t keyVersion;
  DesCipher cipher;
};

// Step 1 of Authenticate Host was answered; step 2 must follow.
struct SamHostChallenge {
  uint8_t keyNumber;
  uint8_t keyVersion;
  DesfireKey key;
  CipherBlock rndB;
};

// The SAM authenticated to a DESFire card: the card session's cipher and
// key (8 bytes for a single-DES session).
struct SamPiccSession {
  DesCipher cipher;
  Bytes sessionKey;
  bool dumpAllowed;
};

// Step 1 of Authenticate PICC was answered; step 2 brings the card's answer.
struct SamPiccChallenge {
  uint8_t keyNumber;
  DesfireKey key;
  CipherBlock rndA;
  CipherBlock rndB;
};

struct SamChannel {
  std::optional<SamHostSession> host;
  std::optional<SamHostChallenge> hostChallenge;
  std::optional<SamPiccSession> picc;
  std::optional<SamPiccChallenge> piccChallenge;
  // Load Init Vector: the chaining value of the next data cipher command.
  CipherBlock iv{};
  std::array<uint8_t, 3> selectedAid{};

  CipherBlock TakeIv();
};

// A key entry's key for one use, or the status word that refuses it.
struct SamKeyChoice {
  uint16_t status;
  DesfireKey key{};
};

class SamState {
 public:
  explicit SamState(const SamUid& uid) : uid_(uid) {}

  const SamUid& Uid() const { return uid_; }
  SamKeyEntry* KeyEntry(uint8_t number) { return number < keys_.size() ? &keys_[number] : nullptr; }
  SamKucEntry* KucEntry(uint8_t number) { return number < kucs_.size() ? &kucs_[number] : nullptr; }
  SamChannel& Channel(size_t number) { return channels_[number]; }
  bool CryptoDisabled() const { return cryptoDisabled_; }
  void DisableCrypto() { cryptoDisabled_ = true; }
  // A reset: every session and step in progress ends.
  void EndSessions() { channels_ = {}; }

  // Entry `number`, key `version`, for a use (a SET bit): kSwNotFound,
  // kSwSecurityStatus when the entry forbids the use, kSwConditionsOfUse
  // when its usage counter reached the limit.
  SamKeyChoice ChooseKey(uint8_t number, uint8_t version, uint8_t use);
  // A successful authentication with the entry counts on its usage counter.
  void CountUse(uint8_t number);

 private:
  SamUid uid_;
  std::array<SamKeyEntry, kSamKeyEntries> keys_{};
  std::array<SamKucEntry, kSamKucEntries> kucs_{};
  std::array<SamChannel, kSamLogicalChannels> channels_{};
  bool cryptoDisabled_ = false;
};

}  // namespace sim
