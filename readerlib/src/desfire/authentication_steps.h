// Arithmetic shared by the card authentication and the SAM host
// authentication.
#pragma once

#include <optional>

#include "desfire/desfire_cipher.h"
#include "desfire/engine_state.h"

namespace readerlib {

// Eight random bytes; empty when the generator failed.
std::optional<CipherBlock> DrawRandomBlock();

// The block rotated left by one byte.
CipherBlock RotateLeft(const CipherBlock& block);

// RndA[0-3] RndB[0-3] RndA[4-7] RndB[4-7].
SessionKey ComposeSessionKey(const CipherBlock& rndA, const CipherBlock& rndB);

bool HalvesEqual(const SessionKey& key);

CipherBlock ToBlock(std::span<const uint8_t> bytes);  // the first 8 bytes
SessionKey ToKey(std::span<const uint8_t> bytes);     // the first 16 bytes

}  // namespace readerlib
