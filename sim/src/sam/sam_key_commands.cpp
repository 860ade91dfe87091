#include "sam/sam_key_commands.h"

#include "crypto/desfire_crc.h"
#include "little_endian.h"
#include "sam/sam_status.h"

namespace sim {

namespace {

// The entry, its CRC and zero padding to 64 bytes.
constexpr size_t kKeyEntryBlockSize = 64;
constexpr size_t kKucEntrySize = 6;
constexpr uint8_t kMaskKucLimit = 0x80;
constexpr uint8_t kMaskKucKeyNumber = 0x40;
constexpr uint8_t kMaskKucKeyVersion = 0x20;
constexpr uint8_t kDisableDataCiphers = 0x01;
constexpr uint8_t kMasterEntry = 0x00;

// Hardware and software version (vendor, type, subtype, major, minor,
// storage, protocol), then UID, batch number, production week and year.
constexpr std::array<uint8_t, 7> kHardwareVersion = {0x04, 0x04, 0x01, 0x03, 0x02, 0x28, 0x01};
constexpr std::array<uint8_t, 7> kSoftwareVersion = {0x04, 0x04, 0x01, 0x03, 0x02, 0x28, 0x01};
constexpr std::array<uint8_t, 7> kBatchAndDate = {0x54, 0x57, 0x53, 0x41, 0x4D, 0x14, 0x24};

// A host session with this entry and version.
bool HostSessionWith(const SamChannel& channel, uint8_t number, uint8_t version) {
  return channel.host && channel.host->keyNumber == number && channel.host->keyVersion == version;
}

}  // namespace

// ProMas(2): bit 0 of the first byte disables Encipher Data and Decipher
// Data for as long as the SAM lives. Needs a host session with entry 00.
SamResponse DisableCrypto(SamState& sam, SamChannel& channel, const SamApdu& apdu) {
  if (apdu.data.size() != 2) return SamResponse::Status(kSwWrongLength);
  if (!channel.host || channel.host->keyNumber != kMasterEntry) return SamResponse::Status(kSwSecurityStatus);
  if ((apdu.data[0] & kDisableDataCiphers) != 0) sam.DisableCrypto();
  return SamResponse::Status(kSwOk);
}

// P1 entry, P2 programming mask, 64 bytes: entry, CRC, padding; enciphered
// (CBC, zero IV) under the host session with the entry's change key unless
// the entry changes in the clear.
SamResponse ChangeKeyEntry(SamState& sam, SamChannel& channel, const SamApdu& apdu) {
  if (apdu.data.size() != kKeyEntryBlockSize) return SamResponse::Status(kSwWrongLength);
  SamKeyEntry* entry = sam.KeyEntry(apdu.p1);
  if (!entry) return SamResponse::Status(kSwNotFound);
  Bytes plain = apdu.data;
  if (entry->changeKeyNumber != kChangeInClear) {
    if (!HostSessionWith(channel, entry->changeKeyNumber, entry->changeKeyVersion)) {
      return SamResponse::Status(kSwSecurityStatus);
    }
    plain = channel.host->cipher.DecryptCbc(apdu.data);
  }
  if (!CrcAndPaddingFollow(plain, kSamKeyEntrySize)) return SamResponse::Status(kSwIntegrity);
  entry->Apply(SamKeyEntry::FromBytes(plain), apdu.p2);
  return SamResponse::Status(kSwOk);
}

// P1 entry: the entry without its keys.
SamResponse GetKeyEntry(SamState& sam, SamChannel&, const SamApdu& apdu) {
  const SamKeyEntry* entry = sam.KeyEntry(apdu.p1);
  if (!entry) return SamResponse::Status(kSwNotFound);
  return {entry->PublicPart(), kSwOk};
}

// P1 counter, P2 mask (80h limit, 40h change key number, 20h its version),
// data Limit(4) KeyNoCKUC(1) KeyVCKUC(1). Needs a host session with the
// counter's change key unless that is FEh.
SamResponse ChangeKucEntry(SamState& sam, SamChannel& channel, const SamApdu& apdu) {
  if (apdu.data.size() != kKucEntrySize) return SamResponse::Status(kSwWrongLength);
  SamKucEntry* kuc = sam.KucEntry(apdu.p1);
  if (!kuc) return SamResponse::Status(kSwNotFound);
  if (kuc->changeKeyNumber != kChangeInClear && !HostSessionWith(channel, kuc->changeKeyNumber, kuc->changeKeyVersion)) {
    return SamResponse::Status(kSwSecurityStatus);
  }
  if ((apdu.p2 & kMaskKucLimit) != 0) kuc->limit = FourBytes(apdu.data);
  if ((apdu.p2 & kMaskKucKeyNumber) != 0) kuc->changeKeyNumber = apdu.data[4];
  if ((apdu.p2 & kMaskKucKeyVersion) != 0) kuc->changeKeyVersion = apdu.data[5];
  return SamResponse::Status(kSwOk);
}

// P1 counter: Limit(4) KeyNoCKUC(1) KeyVCKUC(1) CurVal(4).
SamResponse GetKucEntry(SamState& sam, SamChannel&, const SamApdu& apdu) {
  const SamKucEntry* kuc = sam.KucEntry(apdu.p1);
  if (!kuc) return SamResponse::Status(kSwNotFound);
  Bytes data;
  AppendFourBytes(data, kuc->limit);
  data.push_back(kuc->changeKeyNumber);
  data.push_back(kuc->changeKeyVersion);
  AppendFourBytes(data, kuc->current);
  return {data, kSwOk};
}

SamResponse GetSamVersion(SamState& sam, SamChannel&, const SamApdu&) {
  Bytes data(kHardwareVersion.begin(), kHardwareVersion.end());
  data.insert(data.end(), kSoftwareVersion.begin(), kSoftwareVersion.end());
  data.insert(data.end(), sam.Uid().begin(), sam.Uid().end());
  data.insert(data.end(), kBatchAndDate.begin(), kBatchAndDate.end());
  return {data, kSwOk};
}

}  // namespace sim
