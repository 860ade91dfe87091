// The state of the simulated DESFire card: the master level and the
// applications in creation order, the EEPROM they take, the selected
// application and the authenticated session.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "cards/desfire_answer.h"
#include "cards/desfire_application.h"
#include "cards/desfire_session.h"

namespace sim {

inline constexpr size_t kDesfireUidSize = 7;
using DesfireUid = std::array<uint8_t, kDesfireUidSize>;

class DesfirePicc {
 public:
  static constexpr size_t kMaxApplications = 28;
  static constexpr size_t kEepromSize = 4096;

  // The master key is 16 zero bytes, the master key settings 0Fh.
  explicit DesfirePicc(const DesfireUid& uid);

  const DesfireUid& Uid() const { return uid_; }

  DesfireApplication& Master() { return master_; }
  DesfireApplication& Selected() { return *selected_; }
  bool AtMasterLevel() const { return selected_ == &master_; }
  // Null for an AID that no application has (000000 is the master level).
  DesfireApplication* Find(const Aid& aid);
  const std::vector<std::unique_ptr<DesfireApplication>>& Applications() const { return applications_; }
  // kDuplicateError, kCountError or kOk.
  DesfireStatus CreateApplication(const Aid& aid, uint8_t keySettings, size_t keyCount);
  // The master level is selected when the application was.
  void DeleteApplication(const Aid& aid);
  void Format();
  size_t FreeMemory() const;

  // Selecting ends the session and drops the pending changes of the
  // application selected before.
  void Select(DesfireApplication& application);
  // The card was deselected or the field went off.
  void Reset();

  void StartSession(uint8_t keyNumber, const DesfireKey& sessionKey, bool singleDes);
  void EndSession() { session_.reset(); }
  const DesfireSession* Session() const { return session_ ? &*session_ : nullptr; }
  std::optional<uint8_t> SessionKey() const;
  // A session with the selected level's master key (key 0).
  bool MasterKeySession() const { return SessionKey() == 0; }

  // File data for the host and from it under the session (plain data pass
  // without one). Unprotect is empty when a check fails.
  Bytes Protect(Protection protection, std::span<const uint8_t> data) const;
  std::optional<Bytes> Unprotect(Protection protection, std::span<const uint8_t> received, size_t plainLength) const;

  // The card in words, for the control channel.
  std::string Describe() const;

 private:
  DesfireUid uid_;
  DesfireApplication master_;
  std::vector<std::unique_ptr<DesfireApplication>> applications_;
  DesfireApplication* selected_;
  std::optional<DesfireSession> session_;
};

}  // namespace sim
