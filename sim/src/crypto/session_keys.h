// The pieces of the DESFire legacy authentication that the card and the SAM
// both compute: random challenges, their rotation, the session key and key
// diversification.
#pragma once

#include <optional>
#include <span>

#include "crypto/des_cipher.h"

namespace sim {

// Eight bytes from the kernel's generator; empty when it fails.
std::optional<CipherBlock> RandomBlock();
// The block rotated left by one byte (RndA', RndB').
CipherBlock RotateLeft(const CipherBlock& block);
// RndA[0-3] RndB[0-3] RndA[4-7] RndB[4-7].
DesfireKey SessionKeyOf(const CipherBlock& rndA, const CipherBlock& rndB);
// The key diversified with the 8 bytes D (88h followed by a 7-byte UID):
// C1 = E(K[0-7] XOR D), C2 = E(K[8-15] XOR C1), both under K; the result
// is C1 C2.
DesfireKey DiversifiedKey(const DesfireKey& key, std::span<const uint8_t> diversification);

}  // namespace sim
