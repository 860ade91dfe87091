// DESFire commands on file data: Read Data (BD), Write Data (3D), Read
// Records (BB), Write Record (3B), Get Value (6C), Credit (0C), Debit (DC),
// Limited Credit (1C). Data travel plain, with a MAC or enciphered as the
// file's access rights, communication setting and the session say.
#pragma once

#include "cards/desfire_picc.h"

namespace sim {

DesfireAnswer ReadData(DesfirePicc& picc, std::span<const uint8_t> parameters);
DesfireAnswer WriteData(DesfirePicc& picc, std::span<const uint8_t> parameters);
DesfireAnswer ReadRecords(DesfirePicc& picc, std::span<const uint8_t> parameters);
DesfireAnswer WriteRecord(DesfirePicc& picc, std::span<const uint8_t> parameters);
DesfireAnswer GetValue(DesfirePicc& picc, std::span<const uint8_t> parameters);
DesfireAnswer Credit(DesfirePicc& picc, std::span<const uint8_t> parameters);
DesfireAnswer Debit(DesfirePicc& picc, std::span<const uint8_t> parameters);
DesfireAnswer LimitedCredit(DesfirePicc& picc, std::span<const uint8_t> parameters);

}  // namespace sim
