// How the stored file settings decide whether card data travel plain, with a
// MAC or enciphered. Access rights are the two bytes A1 A2 as entered; the
// nibble value Eh means free access.
#pragma once

#include "desfire/engine_state.h"

namespace readerlib {

enum class Protection { kPlain, kMac, kEnciphered };

// Read Data, Read Records, Get Value: the high nibbles of A1 and A2.
Protection ReadProtection(const FileSettings& file, bool authenticated);
// Write Data, Write Records: the high nibble of A1 and the low nibble of A2.
Protection WriteProtection(const FileSettings& file, bool authenticated);
// Credit, Debit, Limited Credit: protected unless the high nibble of A1 is free.
Protection ValueProtection(const FileSettings& file);
// Change File Settings is enciphered while the low nibble of A1 is a key number.
bool ChangeSettingsEnciphered(const FileSettings& file);

}  // namespace readerlib
