// DESFire commands that manage the files of the selected application: Get
// File IDs (6F), Get File Settings (F5), Change File Settings (5F), the
// create commands (CD standard, CB backup, CC value, C1 linear record, C0
// cyclic record), Delete File (DF), Clear Record File (EB), Commit
// Transaction (C7), Abort Transaction (A7). At the master level, where there
// are no files, they answer kIllegalCommand (commit and abort: no changes).
#pragma once

#include "cards/desfire_picc.h"

namespace sim {

DesfireAnswer GetFileIds(DesfirePicc& picc, std::span<const uint8_t> parameters);
DesfireAnswer GetFileSettings(DesfirePicc& picc, std::span<const uint8_t> parameters);
DesfireAnswer ChangeFileSettings(DesfirePicc& picc, std::span<const uint8_t> parameters);
DesfireAnswer CreateStandardDataFile(DesfirePicc& picc, std::span<const uint8_t> parameters);
DesfireAnswer CreateBackupDataFile(DesfirePicc& picc, std::span<const uint8_t> parameters);
DesfireAnswer CreateValueFile(DesfirePicc& picc, std::span<const uint8_t> parameters);
DesfireAnswer CreateLinearRecordFile(DesfirePicc& picc, std::span<const uint8_t> parameters);
DesfireAnswer CreateCyclicRecordFile(DesfirePicc& picc, std::span<const uint8_t> parameters);
DesfireAnswer DeleteFile(DesfirePicc& picc, std::span<const uint8_t> parameters);
DesfireAnswer ClearRecordFile(DesfirePicc& picc, std::span<const uint8_t> parameters);
DesfireAnswer CommitTransaction(DesfirePicc& picc, std::span<const uint8_t> parameters);
DesfireAnswer AbortTransaction(DesfirePicc& picc, std::span<const uint8_t> parameters);

}  // namespace sim
