#include "cards/desfire_application_commands.h"

namespace sim {

namespace {

constexpr size_t kAidSize = 3;
constexpr size_t kMaxKeys = 14;
// 19 AIDs fill a frame of 57 bytes; more follow after AFh.
constexpr size_t kAidsPerFrame = 19;
constexpr Aid kMasterAid = {0x00, 0x00, 0x00};

// Get Version: hardware and software (vendor, type, subtype, major, minor,
// storage size 4 KB, protocol ISO 14443-4), then UID, batch number and
// production week and year.
constexpr std::array<uint8_t, 7> kHardwareVersion = {0x04, 0x01, 0x01, 0x00, 0x02, 0x18, 0x05};
constexpr std::array<uint8_t, 7> kSoftwareVersion = {0x04, 0x01, 0x01, 0x00, 0x06, 0x18, 0x05};
constexpr std::array<uint8_t, 7> kBatchAndDate = {0x54, 0x57, 0x53, 0x49, 0x4D, 0x14, 0x24};

DesfireAnswer Error(DesfireStatus status) { return DesfireAnswer::Status(status); }

Aid AidOf(std::span<const uint8_t> bytes) { return {bytes[0], bytes[1], bytes[2]}; }

}  // namespace

// AID(3) + KeySettings(1) + NumKeys(1), at the master level.
DesfireAnswer CreateApplication(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  if (parameters.size() != kAidSize + 2) return Error(DesfireStatus::kLengthError);
  if (!picc.AtMasterLevel()) return Error(DesfireStatus::kIllegalCommand);
  if (!picc.Master().Allows(kSettingFreeCreateDelete) && !picc.MasterKeySession()) {
    return Error(DesfireStatus::kAuthenticationError);
  }
  const Aid aid = AidOf(parameters);
  const size_t keyCount = parameters[4];
  if (aid == kMasterAid || keyCount == 0 || keyCount > kMaxKeys) return Error(DesfireStatus::kParameterError);
  return DesfireAnswer::Status(picc.CreateApplication(aid, parameters[3], keyCount));
}

// AID(3). The card's master key, or the application's own master key
// while it is selected, may delete it.
DesfireAnswer DeleteApplication(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  if (parameters.size() != kAidSize) return Error(DesfireStatus::kLengthError);
  const Aid aid = AidOf(parameters);
  if (aid == kMasterAid) return Error(DesfireStatus::kParameterError);
  DesfireApplication* application = picc.Find(aid);
  if (!application) return Error(DesfireStatus::kApplicationNotFound);
  const bool levelMayDelete = picc.AtMasterLevel() || &picc.Selected() == application;
  if (!levelMayDelete || !picc.MasterKeySession()) return Error(DesfireStatus::kAuthenticationError);
  picc.DeleteApplication(aid);
  return DesfireAnswer::Ok();
}

// The AIDs in creation order, 19 per frame.
DesfireAnswer GetApplicationIds(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  if (!parameters.empty()) return Error(DesfireStatus::kLengthError);
  if (!picc.AtMasterLevel()) return Error(DesfireStatus::kIllegalCommand);
  if (!picc.Master().Allows(kSettingFreeListing) && !picc.MasterKeySession()) {
    return Error(DesfireStatus::kAuthenticationError);
  }
  Bytes aids;
  for (const auto& application : picc.Applications()) aids.insert(aids.end(), application->Id().begin(), application->Id().end());
  return DesfireAnswer::InFramesOf(aids, kAidsPerFrame * kAidSize);
}

// AID(3); 000000 is the master level. Any selection ends the session.
DesfireAnswer SelectApplication(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  if (parameters.size() != kAidSize) return Error(DesfireStatus::kLengthError);
  const Aid aid = AidOf(parameters);
  DesfireApplication* application = aid == kMasterAid ? &picc.Master() : picc.Find(aid);
  if (!application) {
    picc.EndSession();
    return Error(DesfireStatus::kApplicationNotFound);
  }
  picc.Select(*application);
  return DesfireAnswer::Ok();
}

DesfireAnswer FormatPicc(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  if (!parameters.empty()) return Error(DesfireStatus::kLengthError);
  if (!picc.AtMasterLevel()) return Error(DesfireStatus::kIllegalCommand);
  if (!picc.MasterKeySession()) return Error(DesfireStatus::kAuthenticationError);
  picc.Format();
  return DesfireAnswer::Ok();
}

DesfireAnswer GetVersion(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  if (!parameters.empty()) return Error(DesfireStatus::kLengthError);
  Bytes production(picc.Uid().begin(), picc.Uid().end());
  production.insert(production.end(), kBatchAndDate.begin(), kBatchAndDate.end());
  return DesfireAnswer::InFrames({Bytes(kHardwareVersion.begin(), kHardwareVersion.end()),
                                  Bytes(kSoftwareVersion.begin(), kSoftwareVersion.end()), production});
}

}  // namespace sim
