/*
 * Carries out the commands that read and change file contents: data, records and values. Each one
 * finds its file through FileOf, then weighs the file's access rights against the session to get
 * either a refusal or the protection under which the data travel. Reads of data and records leave
 * through SendData, writes are gathered through ReceiveData, and the three value changes share
 * ChangeValueBy. Nothing is kept here between commands: a write that spans several frames lives in
 * the continuation of its answer.
 */
#include "cards/desfire_data_commands.h"

#include "cards/desfire_data_file.h"
#include "cards/desfire_record_file.h"
#include "cards/desfire_value_file.h"

namespace sim {

namespace {

// File number, offset (3), length (3).
constexpr size_t kFileOffsetLength = 7;
constexpr size_t kValueSize = 4;
// Data bytes in one frame of the card's answer.
constexpr size_t kFrameData = 59;

DesfireAnswer Error(DesfireStatus status) { return DesfireAnswer::Status(status); }

// The selected application's file of type T named by the first parameter.
template <typename T>
struct TypedFile {
  DesfireStatus status = DesfireStatus::kOk;
  // Null exactly when the status is not kOk, so the commands test the pointer alone.
  T* file = nullptr;
};

template <typename T>
TypedFile<T> FileOf(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  // Makes parameters[0] and a later subspan(1) valid. Credit, Debit and LimitedCredit rely on
  // this, as they call FileOf before any length check.
  if (parameters.empty()) return {DesfireStatus::kLengthError};
  if (picc.AtMasterLevel()) return {DesfireStatus::kIllegalCommand};
  DesfireFile* file = picc.Selected().File(parameters[0]);
  if (!file) return {DesfireStatus::kFileNotFound};
  // The number names a file here, but perhaps one of another kind; a Read Data on a value file
  // ends as a parameter error, not as file not found.
  T* typed = dynamic_cast<T*>(file);
  if (!typed) return {DesfireStatus::kParameterError};
  return {DesfireStatus::kOk, typed};
}

// A right over file data: the status that refuses it, or how the data travel.
struct DataAccess {
  DesfireStatus status = DesfireStatus::kOk;
  // Has a meaning only while the status is kOk; a refusal leaves it at kPlain.
  Protection protection = Protection::kPlain;
};

// Protected data need a session for their cipher.
DataAccess Granted(const DesfirePicc& picc, bool granted, Protection protection) {
  // The right comes first: without it the answer is permission denied, even when a session is
  // missing as well.
  if (!granted) return {DesfireStatus::kPermissionDenied};
  if (protection != Protection::kPlain && !picc.Session()) return {DesfireStatus::kAuthenticationError};
  return {DesfireStatus::kOk, protection};
}

// Reads: the Read or ReadWrite right; both decide the protection.
DataAccess ReadAccess(const DesfirePicc& picc, const DesfireFile& file) {
  const DesfireAccess& access = file.Access();
  return Granted(picc, RightGranted({access.read, access.readWrite}, picc.SessionKey()),
                 DataProtection(access.read, access.readWrite, picc.Session() != nullptr, file.FileProtection()));
}

// Works as ReadAccess does, with the Write right in place of Read.
DataAccess WriteAccess(const DesfirePicc& picc, const DesfireFile& file) {
  const DesfireAccess& access = file.Access();
  return Granted(picc, RightGranted({access.write, access.readWrite}, picc.SessionKey()),
                 DataProtection(access.write, access.readWrite, picc.Session() != nullptr, file.FileProtection()));
}

// Credit, debit and limited credit: the value is protected unless the
// ReadWrite right is free.
DataAccess ValueChangeAccess(const DesfirePicc& picc, const DesfireFile& file, bool granted) {
  // Looks at ReadWrite alone, even when the caller granted the change through Read or Write. A
  // debit granted by another right on an enciphered file therefore still needs a session.
  const bool free = file.Access().readWrite == kAccessFree;
  return Granted(picc, granted, free ? Protection::kPlain : file.FileProtection());
}

// RangeWithin hands out only ranges of at least one byte that end within the size.
struct Range {
  size_t offset = 0;
  size_t length = 0;
};

// Offset and length (0: up to the end) within `size`; empty when outside.
std::optional<Range> RangeWithin(std::span<const uint8_t> offsetAndLength, size_t size) {
  // Needs six bytes; the exact length check in ReadData provides them.
  const size_t offset = ThreeBytes(offsetAndLength);
  size_t length = ThreeBytes(offsetAndLength.subspan(3));
  // An offset equal to the size is refused too, so length 0 resolves to at least one byte. With
  // size 32, offset 30 and length 0 give 2 bytes, while offset 30 and length 3 are refused.
  if (offset >= size) return std::nullopt;
  if (length == 0) length = size - offset;
  // The subtraction cannot wrap, because offset is below size here.
  if (length > size - offset) return std::nullopt;
  return Range{offset, length};
}

// The data are protected as a whole and only then cut into frames, so what the protection adds
// counts towards the frame size.
DesfireAnswer SendData(const DesfirePicc& picc, Protection protection, std::span<const uint8_t> data) {
  return DesfireAnswer::InFramesOf(picc.Protect(protection, data), kFrameData);
}

// The written data arrive in the command's frame and AFh frames; `write`
// takes them once unprotected.
template <typename Write>
DesfireAnswer ReceiveData(DesfirePicc& picc, Protection protection, size_t length,
                          std::span<const uint8_t> firstPart, Write write) {
  // Length 0 does not mean "up to the end" here, as it does in RangeWithin.
  if (length == 0) return Error(DesfireStatus::kLengthError);
  // The count to wait for is the protected length, not the plain one. The first part is copied
  // because the span only looks at the bytes of the first frame, while the continuation runs
  // later.
  return DesfireAnswer::Collecting(ProtectedLength(protection, length), Bytes(firstPart.begin(), firstPart.end()),
                                   [&picc, protection, length, write](std::span<const uint8_t> received) {
                                     // picc is held by reference and must outlive the answer;
                                     // protection, length and write are copies.
                                     const auto plain = picc.Unprotect(protection, received, length);
                                     // Stands before write, so data that fail the check leave the
                                     // file as it was.
                                     if (!plain) return Error(DesfireStatus::kIntegrityError);
                                     return DesfireAnswer::Status(write(*plain));
                                   });
}

using ValueChange = DesfireStatus (DesfireValueFile::*)(int64_t amount);

// FileNo + the amount (4 bytes, low byte first), plain, with a MAC or
// enciphered.
DesfireAnswer ChangeValueBy(DesfirePicc& picc, std::span<const uint8_t> parameters, bool granted,
                            DesfireValueFile& file, ValueChange change) {
  // Has to come before the length check, since the expected length depends on the protection found
  // here.
  const DataAccess access = ValueChangeAccess(picc, file, granted);
  if (access.status != DesfireStatus::kOk) return Error(access.status);
  const auto sent = parameters.subspan(1);
  if (sent.size() != ProtectedLength(access.protection, kValueSize)) return Error(DesfireStatus::kLengthError);
  const auto plain = picc.Unprotect(access.protection, sent, kValueSize);
  if (!plain) return Error(DesfireStatus::kIntegrityError);
  const int32_t amount = SignedFourBytes(*plain);
  // A negative amount would turn the command round: FF FF FF FF reads as -1, and a credit of -1
  // would be a debit made under the credit right.
  if (amount < 0) return Error(DesfireStatus::kParameterError);
  // The file may still refuse the change; its status goes to the host as it is.
  return DesfireAnswer::Status((file.*change)(amount));
}

}  // namespace

// FileNo + Offset(3) + Length(3).
DesfireAnswer ReadData(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  if (parameters.size() != kFileOffsetLength) return Error(DesfireStatus::kLengthError);
  const auto lookup = FileOf<DesfireDataFile>(picc, parameters);
  if (!lookup.file) return Error(lookup.status);
  const DataAccess access = ReadAccess(picc, *lookup.file);
  if (access.status != DesfireStatus::kOk) return Error(access.status);
  const auto range = RangeWithin(parameters.subspan(1), lookup.file->Size());
  if (!range) return Error(DesfireStatus::kBoundaryError);
  // Data() shows the committed bytes, so writes to a backup file cannot be read back before the
  // commit.
  return SendData(picc, access.protection, lookup.file->Data().subspan(range->offset, range->length));
}

// FileNo + Offset(3) + Length(3) + the data as the protection makes them.
DesfireAnswer WriteData(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  // Only a minimum, because the data after the header may go on in AFh frames.
  if (parameters.size() < kFileOffsetLength) return Error(DesfireStatus::kLengthError);
  const auto lookup = FileOf<DesfireDataFile>(picc, parameters);
  if (!lookup.file) return Error(lookup.status);
  const DataAccess access = WriteAccess(picc, *lookup.file);
  if (access.status != DesfireStatus::kOk) return Error(access.status);
  const size_t offset = ThreeBytes(parameters.subspan(1));
  const size_t length = ThreeBytes(parameters.subspan(4));
  // Both numbers have three bytes, so the sum cannot wrap. Offset 30 with length 2 just fits a
  // file of 32 bytes. Length 0 may pass here and is refused in ReceiveData.
  if (offset + length > lookup.file->Size()) return Error(DesfireStatus::kBoundaryError);
  // The continuation keeps this plain pointer, so the file must stay in place until the last frame
  // is handled.
  DesfireDataFile* file = lookup.file;
  return ReceiveData(picc, access.protection, length, parameters.subspan(kFileOffsetLength),
                     [file, offset](std::span<const uint8_t> data) {
                       file->Write(offset, data);
                       return DesfireStatus::kOk;
                     });
}

// FileNo + Offset(3) + Records(3): offset counts back from the newest
// record; the records come oldest first.
DesfireAnswer ReadRecords(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  if (parameters.size() != kFileOffsetLength) return Error(DesfireStatus::kLengthError);
  const auto lookup = FileOf<DesfireRecordFile>(picc, parameters);
  if (!lookup.file) return Error(lookup.status);
  const DataAccess access = ReadAccess(picc, *lookup.file);
  if (access.status != DesfireStatus::kOk) return Error(access.status);
  // The file judges the range itself and returns no value for one it refuses.
  const auto records = lookup.file->Read(ThreeBytes(parameters.subspan(1)), ThreeBytes(parameters.subspan(4)));
  if (!records) return Error(DesfireStatus::kBoundaryError);
  return SendData(picc, access.protection, *records);
}

// FileNo + Offset(3) + Length(3) within the record + the data.
DesfireAnswer WriteRecord(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  if (parameters.size() < kFileOffsetLength) return Error(DesfireStatus::kLengthError);
  const auto lookup = FileOf<DesfireRecordFile>(picc, parameters);
  if (!lookup.file) return Error(lookup.status);
  const DataAccess access = WriteAccess(picc, *lookup.file);
  if (access.status != DesfireStatus::kOk) return Error(access.status);
  const size_t offset = ThreeBytes(parameters.subspan(1));
  const size_t length = ThreeBytes(parameters.subspan(4));
  // The limit is the size of one record, not of the whole file.
  if (offset + length > lookup.file->RecordSize()) return Error(DesfireStatus::kBoundaryError);
  DesfireRecordFile* file = lookup.file;
  // Unlike in WriteData, the file's own status is passed on, so the write can still be refused
  // after the last frame.
  return ReceiveData(picc, access.protection, length, parameters.subspan(kFileOffsetLength),
                     [file, offset](std::span<const uint8_t> data) { return file->Write(offset, data); });
}

// FileNo. The committed value, 4 bytes low byte first, protected as a read.
DesfireAnswer GetValue(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  if (parameters.size() != 1) return Error(DesfireStatus::kLengthError);
  const auto lookup = FileOf<DesfireValueFile>(picc, parameters);
  if (!lookup.file) return Error(lookup.status);
  const DesfireAccess& rights = lookup.file->Access();
  // Any of the three rights lets the host see the value, but the protection follows from Read and
  // ReadWrite only.
  const DataAccess access =
      Granted(picc, RightGranted({rights.read, rights.write, rights.readWrite}, picc.SessionKey()),
              DataProtection(rights.read, rights.readWrite, picc.Session() != nullptr, lookup.file->FileProtection()));
  if (access.status != DesfireStatus::kOk) return Error(access.status);
  Bytes value;
  AppendFourBytes(value, lookup.file->Value());
  return DesfireAnswer::Ok(picc.Protect(access.protection, value));
}

// Needs the ReadWrite right; Read or Write alone does not do.
DesfireAnswer Credit(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  const auto lookup = FileOf<DesfireValueFile>(picc, parameters);
  if (!lookup.file) return Error(lookup.status);
  const DesfireAccess& rights = lookup.file->Access();
  return ChangeValueBy(picc, parameters, RightGranted({rights.readWrite}, picc.SessionKey()), *lookup.file,
                       &DesfireValueFile::Credit);
}

// The widest of the three value changes: Read, Write or ReadWrite is enough.
DesfireAnswer Debit(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  const auto lookup = FileOf<DesfireValueFile>(picc, parameters);
  if (!lookup.file) return Error(lookup.status);
  const DesfireAccess& rights = lookup.file->Access();
  return ChangeValueBy(picc, parameters,
                       RightGranted({rights.read, rights.write, rights.readWrite}, picc.SessionKey()), *lookup.file,
                       &DesfireValueFile::Debit);
}

// Stands between the other two: Write or ReadWrite is needed, Read is not enough.
DesfireAnswer LimitedCredit(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  const auto lookup = FileOf<DesfireValueFile>(picc, parameters);
  if (!lookup.file) return Error(lookup.status);
  const DesfireAccess& rights = lookup.file->Access();
  return ChangeValueBy(picc, parameters, RightGranted({rights.write, rights.readWrite}, picc.SessionKey()),
                       *lookup.file, &DesfireValueFile::LimitedCredit);
}

}  // namespace sim
