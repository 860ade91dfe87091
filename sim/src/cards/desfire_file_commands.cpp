/*
 * Creates, lists, changes and deletes the files of the selected application and ends its
 * transactions. The create commands go through CreateFile, which checks the request and leaves the
 * bytes special to the type to a maker function; commands on an existing file start with FindFile.
 * Listing, creating and deleting are open by the key settings or need a master key session, while
 * changing settings and clearing records depend on the rights of the file itself. No state is kept
 * here: all of it belongs to the application and its files.
 */
#include "cards/desfire_file_commands.h"

#include "cards/desfire_data_file.h"
#include "cards/desfire_record_file.h"
#include "cards/desfire_value_file.h"
#include "crypto/desfire_crc.h"

namespace sim {

namespace {

constexpr uint8_t kHighestFileNumber = 0x0F;
// File number, communication setting, access rights (2).
constexpr size_t kFileHeaderSize = 4;
// The communication setting and two bytes of access rights, without CRC and padding.
constexpr size_t kPlainFileSettingsSize = 3;
constexpr size_t kValueSize = 4;

DesfireAnswer Error(DesfireStatus status) { return DesfireAnswer::Status(status); }

// What a create command brings after the file header: its size and how the
// file is built from it; null when the parameters are not valid.
using FileMaker = std::unique_ptr<DesfireFile> (*)(uint8_t comSet, DesfireAccess access,
                                                   std::span<const uint8_t> parameters);

// Reads three bytes without a check of its own: CreateFile has compared the length with the count
// given by the command.
std::unique_ptr<DesfireFile> MakeDataFile(DesfireFileType type, uint8_t comSet, DesfireAccess access,
                                          std::span<const uint8_t> parameters) {
  const size_t size = ThreeBytes(parameters);
  // A file without bytes could serve no read, as RangeWithin refuses every offset in it.
  if (size == 0) return nullptr;
  return std::make_unique<DesfireDataFile>(type, comSet, access, size);
}

std::unique_ptr<DesfireFile> MakeRecordFile(DesfireFileType type, uint8_t comSet, DesfireAccess access,
                                            std::span<const uint8_t> parameters) {
  const size_t recordSize = ThreeBytes(parameters);
  const size_t maxRecords = ThreeBytes(parameters.subspan(3));
  // A cyclic file with one record is refused, a linear one is accepted.
  const size_t fewestRecords = type == DesfireFileType::kCyclicRecord ? 2 : 1;
  if (recordSize == 0 || maxRecords < fewestRecords) return nullptr;
  return std::make_unique<DesfireRecordFile>(type, comSet, access, recordSize, maxRecords);
}

// LimitLow(4) + LimitUp(4) + Value(4) + LimitedCreditEnabled(1).
std::unique_ptr<DesfireFile> MakeValueFile(uint8_t comSet, DesfireAccess access, std::span<const uint8_t> parameters) {
  // Limits and value are signed, low byte first, so FF FF FF FF is a limit of -1.
  const ValueLimits limits{SignedFourBytes(parameters), SignedFourBytes(parameters.subspan(kValueSize))};
  const int32_t value = SignedFourBytes(parameters.subspan(2 * kValueSize));
  // Both limits are inclusive: with 0 and 100 a first value of 0 or 100 passes and 101 does not.
  // Equal limits pass too.
  if (limits.lower > limits.upper || value < limits.lower || value > limits.upper) return nullptr;
  // Only the lowest bit of the last byte counts; the others are ignored.
  return std::make_unique<DesfireValueFile>(comSet, access, limits, value, (parameters[3 * kValueSize] & 0x01) != 0);
}

// typeParameters is the number of bytes after the header, and make may read exactly that many. It
// must match what the maker function takes.
DesfireAnswer CreateFile(DesfirePicc& picc, std::span<const uint8_t> parameters, size_t typeParameters,
                         FileMaker make) {
  // A data file needs 4 + 3 = 7 bytes, a record file 4 + 6 = 10, a value file 4 + 13 = 17.
  if (parameters.size() != kFileHeaderSize + typeParameters) return Error(DesfireStatus::kLengthError);
  if (picc.AtMasterLevel()) return Error(DesfireStatus::kIllegalCommand);
  DesfireApplication& application = picc.Selected();
  // Either the key settings leave creating open to everyone, or the session must be one with the
  // master key.
  if (!application.Allows(kSettingFreeCreateDelete) && !picc.MasterKeySession()) {
    return Error(DesfireStatus::kAuthenticationError);
  }
  const uint8_t number = parameters[0];
  const uint8_t comSet = parameters[1];
  // The communication setting has to be checked before the file is built: DesfireFile would take
  // an unknown one and treat it as plain.
  if (number > kHighestFileNumber || !ProtectionOfComSet(comSet)) return Error(DesfireStatus::kParameterError);
  // An existing file is not replaced; the host has to delete it first.
  if (application.File(number)) return Error(DesfireStatus::kDuplicateError);
  auto file = make(comSet, DesfireAccess::FromWire(parameters[2], parameters[3]), parameters.subspan(kFileHeaderSize));
  if (!file) return Error(DesfireStatus::kParameterError);
  // The file is built before this check because only it knows its size, which differs by type: 40
  // data bytes take 64 in a standard file and 128 in a backup file. When refused, it goes away
  // with its unique_ptr.
  if (file->MemorySize() > picc.FreeMemory()) return Error(DesfireStatus::kOutOfEeprom);
  application.AddFile(number, std::move(file));
  return DesfireAnswer::Ok();
}

// Listing is free by the key settings, or needs the master key.
DesfireStatus MayList(const DesfirePicc& picc, const DesfireApplication& application) {
  if (application.Allows(kSettingFreeListing) || picc.MasterKeySession()) return DesfireStatus::kOk;
  return DesfireStatus::kAuthenticationError;
}

// The file named by the first parameter, in a selected application.
struct FileLookup {
  DesfireStatus status = DesfireStatus::kOk;
  // Null exactly when the status is not kOk. The application owns the file.
  DesfireFile* file = nullptr;
};

FileLookup FindFile(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  // After a successful lookup the callers may use parameters[0] and subspan(1) without another
  // check.
  if (parameters.empty()) return {DesfireStatus::kLengthError};
  if (picc.AtMasterLevel()) return {DesfireStatus::kIllegalCommand};
  DesfireFile* file = picc.Selected().File(parameters[0]);
  if (!file) return {DesfireStatus::kFileNotFound};
  return {DesfireStatus::kOk, file};
}

// The new settings (ComSet, access rights) as the host sent them: plain
// when the change right is free, else enciphered under a session with the
// change key. Empty bytes with the status that refuses them.
struct NewSettings {
  DesfireStatus status = DesfireStatus::kOk;
  Bytes bytes;
};

NewSettings ReadNewSettings(const DesfirePicc& picc, const DesfireFile& file, std::span<const uint8_t> sent) {
  const uint8_t change = file.Access().change;
  // Without a session SessionKey() has no value and so equals no key number. Past this line the
  // change right is free or the session is one with the change key, which is why Session() is used
  // below without a null check.
  if (change == kAccessNever || (change != kAccessFree && picc.SessionKey() != change)) {
    return {DesfireStatus::kPermissionDenied, {}};
  }
  // Either the 3 plain bytes or one cipher block of 8: 3 bytes of settings, 2 of CRC and 3 of
  // padding.
  const size_t expected = change == kAccessFree ? kPlainFileSettingsSize : kCipherBlockSize;
  if (sent.size() != expected) return {DesfireStatus::kLengthError, {}};
  if (change == kAccessFree) return {DesfireStatus::kOk, Bytes(sent.begin(), sent.end())};
  Bytes plain = picc.Session()->Cipher().UndoSendMode(sent);
  // Bytes enciphered with another key, or damaged on the way, show up here as a wrong CRC or
  // padding.
  if (!CrcAndPaddingFollow(plain, kPlainFileSettingsSize)) return {DesfireStatus::kIntegrityError, {}};
  // Drops CRC and padding, so the caller gets the same three bytes whichever way they came.
  plain.resize(kPlainFileSettingsSize);
  return {DesfireStatus::kOk, std::move(plain)};
}

DesfireAnswer EndTransaction(DesfirePicc& picc, std::span<const uint8_t> parameters, bool commit) {
  if (!parameters.empty()) return Error(DesfireStatus::kLengthError);
  DesfireApplication& application = picc.Selected();
  // Commit and abort answer alike when nothing waits. The master level has no check of its own
  // here and ends at this line.
  if (!application.HasPendingChanges()) return Error(DesfireStatus::kNoChanges);
  if (commit) {
    application.CommitTransaction();
  } else {
    application.AbortTransaction();
  }
  return DesfireAnswer::Ok();
}

}  // namespace

DesfireAnswer GetFileIds(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  if (!parameters.empty()) return Error(DesfireStatus::kLengthError);
  if (picc.AtMasterLevel()) return Error(DesfireStatus::kIllegalCommand);
  if (const DesfireStatus status = MayList(picc, picc.Selected()); status != DesfireStatus::kOk) return Error(status);
  return DesfireAnswer::Ok(picc.Selected().FileIds());
}

DesfireAnswer GetFileSettings(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  // Refuses only a surplus; the empty case is left to FindFile, which gives the same status.
  if (parameters.size() > 1) return Error(DesfireStatus::kLengthError);
  const FileLookup lookup = FindFile(picc, parameters);
  if (!lookup.file) return Error(lookup.status);
  // Comes after the lookup, so an unknown number is answered with kFileNotFound whatever the
  // listing setting says.
  if (const DesfireStatus status = MayList(picc, picc.Selected()); status != DesfireStatus::kOk) return Error(status);
  return DesfireAnswer::Ok(lookup.file->Settings());
}

// FileNo + (ComSet, access rights (2)), enciphered unless the change right
// is free.
DesfireAnswer ChangeFileSettings(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  const FileLookup lookup = FindFile(picc, parameters);
  if (!lookup.file) return Error(lookup.status);
  // Judged by the rights the file has now; a new change right counts from the next command on.
  const NewSettings settings = ReadNewSettings(picc, *lookup.file, parameters.subspan(1));
  if (settings.status != DesfireStatus::kOk) return Error(settings.status);
  const std::span<const uint8_t> bytes = settings.bytes;
  // ReadNewSettings returns exactly three bytes with kOk, so the indexes 0 to 2 are valid.
  if (!ProtectionOfComSet(bytes[0])) return Error(DesfireStatus::kParameterError);
  // Takes effect at once, also in a transactional file; only contents wait for a commit.
  lookup.file->ChangeSettings(bytes[0], DesfireAccess::FromWire(bytes[1], bytes[2]));
  return DesfireAnswer::Ok();
}

// FileNo, ComSet, access (2), FileSize(3).
DesfireAnswer CreateStandardDataFile(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  // The lambda captures nothing, which lets it convert to the plain function pointer FileMaker.
  return CreateFile(picc, parameters, 3, [](uint8_t comSet, DesfireAccess access, std::span<const uint8_t> size) {
    return MakeDataFile(DesfireFileType::kStandard, comSet, access, size);
  });
}

DesfireAnswer CreateBackupDataFile(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  return CreateFile(picc, parameters, 3, [](uint8_t comSet, DesfireAccess access, std::span<const uint8_t> size) {
    return MakeDataFile(DesfireFileType::kBackup, comSet, access, size);
  });
}

DesfireAnswer CreateValueFile(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  // Three values of 4 bytes and the flag byte make 13. MakeValueFile needs no lambda, since there
  // is only one type of value file.
  return CreateFile(picc, parameters, 3 * kValueSize + 1, MakeValueFile);
}

// FileNo, ComSet, access (2), RecSize(3), MaxNumRecords(3).
DesfireAnswer CreateLinearRecordFile(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  return CreateFile(picc, parameters, 6, [](uint8_t comSet, DesfireAccess access, std::span<const uint8_t> sizes) {
    return MakeRecordFile(DesfireFileType::kLinearRecord, comSet, access, sizes);
  });
}

DesfireAnswer CreateCyclicRecordFile(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  return CreateFile(picc, parameters, 6, [](uint8_t comSet, DesfireAccess access, std::span<const uint8_t> sizes) {
    return MakeRecordFile(DesfireFileType::kCyclicRecord, comSet, access, sizes);
  });
}

DesfireAnswer DeleteFile(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  if (parameters.size() > 1) return Error(DesfireStatus::kLengthError);
  const FileLookup lookup = FindFile(picc, parameters);
  if (!lookup.file) return Error(lookup.status);
  DesfireApplication& application = picc.Selected();
  // The same rule as for creating a file.
  if (!application.Allows(kSettingFreeCreateDelete) && !picc.MasterKeySession()) {
    return Error(DesfireStatus::kAuthenticationError);
  }
  // lookup.file points to the file removed here and must not be used afterwards.
  application.DeleteFile(parameters[0]);
  return DesfireAnswer::Ok();
}

// FileNo; needs the read-write right.
DesfireAnswer ClearRecordFile(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  if (parameters.size() > 1) return Error(DesfireStatus::kLengthError);
  const FileLookup lookup = FindFile(picc, parameters);
  if (!lookup.file) return Error(lookup.status);
  // Linear and cyclic record files share this class, so both pass; other types are a parameter
  // error.
  auto* records = dynamic_cast<DesfireRecordFile*>(lookup.file);
  if (!records) return Error(DesfireStatus::kParameterError);
  // Only the right is checked: no file data travel, so no protection has to be chosen.
  if (!RightGranted({records->Access().readWrite}, picc.SessionKey())) return Error(DesfireStatus::kPermissionDenied);
  records->Clear();
  return DesfireAnswer::Ok();
}

DesfireAnswer CommitTransaction(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  return EndTransaction(picc, parameters, true);
}

DesfireAnswer AbortTransaction(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  return EndTransaction(picc, parameters, false);
}

}  // namespace sim
