/*
 * Holds the card's state: a built-in master level, the created applications, a pointer to the
 * selected level and an optional session. Every later change of the selection goes through Select,
 * which drops the old level's pending changes and ends the session, so a session cannot outlive
 * the level it was opened at. Protect and Unprotect pass file data to that session, or handle them
 * as plain data when there is none.
 */
#include "cards/desfire_picc.h"

#include <algorithm>

#include "hex_text.h"

namespace sim {

namespace {

constexpr Aid kMasterAid = {0x00, 0x00, 0x00};
constexpr uint8_t kDefaultMasterSettings = 0x0F;

}  // namespace

DesfirePicc::DesfirePicc(const DesfireUid& uid)
    : uid_(uid), master_(kMasterAid, kDefaultMasterSettings, 1), selected_(&master_) {}

DesfireApplication* DesfirePicc::Find(const Aid& aid) {
  for (const auto& application : applications_) {
    if (application->Id() == aid) return application.get();
  }
  return nullptr;
}

DesfireStatus DesfirePicc::CreateApplication(const Aid& aid, uint8_t keySettings, size_t keyCount) {
  if (Find(aid)) return DesfireStatus::kDuplicateError;
  if (applications_.size() >= kMaxApplications) return DesfireStatus::kCountError;
  // Each application has its own heap allocation, so selected_ and pointers handed out by Find
  // stay valid when the vector grows.
  applications_.push_back(std::make_unique<DesfireApplication>(aid, keySettings, keyCount));
  return DesfireStatus::kOk;
}

void DesfirePicc::DeleteApplication(const Aid& aid) {
  DesfireApplication* application = Find(aid);
  // Must precede the erase, because Select still calls AbortTransaction on the old selection. For
  // an unknown AID the pointer is null, which matches neither selected_ nor any list entry, so
  // nothing happens.
  if (application == selected_) Select(master_);
  std::erase_if(applications_, [&](const auto& candidate) { return candidate.get() == application; });
}

void DesfirePicc::Format() {
  Select(master_);
  applications_.clear();
}

size_t DesfirePicc::FreeMemory() const {
  size_t used = 0;
  for (const auto& application : applications_) used += application->MemorySize();
  // The sizes are unsigned, so a total above kEepromSize must be caught before the subtraction
  // wraps.
  return used >= kEepromSize ? 0 : kEepromSize - used;
}

void DesfirePicc::Select(DesfireApplication& application) {
  selected_->AbortTransaction();
  EndSession();
  selected_ = &application;
}

void DesfirePicc::Reset() { Select(master_); }

void DesfirePicc::StartSession(uint8_t keyNumber, const DesfireKey& sessionKey, bool singleDes) {
  session_.emplace(keyNumber, sessionKey, singleDes);
}

std::optional<uint8_t> DesfirePicc::SessionKey() const {
  // An empty result differs from key 0, which is what lets MasterKeySession compare with 0
  // directly.
  if (!session_) return std::nullopt;
  return session_->KeyNumber();
}

Bytes DesfirePicc::Protect(Protection protection, std::span<const uint8_t> data) const {
  if (!session_) return Bytes(data.begin(), data.end());
  return session_->Protect(protection, data);
}

std::optional<Bytes> DesfirePicc::Unprotect(Protection protection, std::span<const uint8_t> received,
                                            size_t plainLength) const {
  if (!session_) {
    // Without a session there is no key to check a MAC or cryptogram with, so only plain data of
    // the exact length get through.
    if (protection != Protection::kPlain || received.size() != plainLength) return std::nullopt;
    return Bytes(received.begin(), received.end());
  }
  return session_->Unprotect(protection, received, plainLength);
}

std::string DesfirePicc::Describe() const {
  std::string text = "master settings=" + HexByte(master_.KeySettings()) + " version=" + HexByte(master_.KeyVersion(0)) +
                     " free=" + std::to_string(FreeMemory());
  for (const auto& application : applications_) text += "; " + application->Describe();
  return text;
}

}  // namespace sim
