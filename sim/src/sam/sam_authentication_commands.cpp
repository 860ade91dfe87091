/*
 * Runs two challenge-response authentications, each in two APDUs told apart by data length and P1.
 * Step 1 leaves the key and random numbers in the channel as a pending challenge; step 2 takes
 * them out, checks the other side's answer and stores a session. Selecting an application replaces
 * the whole channel, so it has to come before the authentications whose sessions are to last.
 */
#include "sam/sam_authentication_commands.h"

#include "crypto/session_keys.h"
#include "sam/sam_status.h"

namespace sim {

namespace {

constexpr size_t kHostStep1Size = 2;
constexpr size_t kStep2Size = 2 * kCipherBlockSize;
constexpr size_t kPiccStep1Size = 2 + kCipherBlockSize;
constexpr size_t kDiversificationSize = 8;
constexpr uint8_t kDiversificationPrefix = 0x88;
constexpr uint8_t kAuthModeDiversified = 0x01;
constexpr size_t kAidSize = 3;

Bytes BlockBytes(const CipherBlock& block) { return Bytes(block.begin(), block.end()); }

Bytes Concatenated(const CipherBlock& first, const CipherBlock& second) {
  Bytes joined = BlockBytes(first);
  joined.insert(joined.end(), second.begin(), second.end());
  return joined;
}

// KeyNo, KeyV; P1 AuthMode, not 0: the key is diversified with 88h and the
// SAM's UID. Answers E(RndB).
SamResponse HostChallenge(SamState& sam, SamChannel& channel, const SamApdu& apdu) {
  // Both indexes are in range because AuthenticateHost calls this only with 2 data bytes.
  const uint8_t number = apdu.data[0];
  const uint8_t version = apdu.data[1];
  const SamKeyChoice choice = sam.ChooseKey(number, version, kSetHostKey);
  if (choice.status != kSwOk) return SamResponse::Status(choice.status);
  DesfireKey key = choice.key;
  // Any nonzero P1 counts here, while PiccChallenge tests bit 0 alone: 02h diversifies a host key
  // but not a card key.
  if (apdu.p1 != 0) {
    Bytes diversification{kDiversificationPrefix};
    diversification.insert(diversification.end(), sam.Uid().begin(), sam.Uid().end());
    key = DiversifiedKey(key, diversification);
  }
  const auto rndB = RandomBlock();
  if (!rndB) return SamResponse::Status(kSwNoRandom);
  // The key is kept as diversified, so step 2 needs neither P1 nor a second lookup.
  channel.hostChallenge = SamHostChallenge{number, version, key, *rndB};
  return {BlockBytes(DesCipher::ForKey(key).Encrypt(*rndB)), kSwMoreSteps};
}

// E(RndA) E(RndB' XOR E(RndA)), CBC with the encryption function. Answers
// E(RndA').
SamResponse HostAnswer(SamState& sam, SamChannel& channel, const SamApdu& apdu) {
  if (!channel.hostChallenge) return SamResponse::Status(kSwConditionsOfUse);
  const SamHostChallenge challenge = *channel.hostChallenge;
  // Dropping the challenge before the check lets it serve one answer only; after a wrong one the
  // host must begin again at step 1.
  channel.hostChallenge.reset();
  const DesCipher cipher = DesCipher::ForKey(challenge.key);
  const Bytes plain = cipher.DecryptCbc(apdu.data);
  const CipherBlock rndA = ToBlock(plain);
  // CBC decryption has already undone the XOR with E(RndA), so the second block compares directly
  // with the rotated RndB.
  if (ToBlock(std::span(plain).subspan(kCipherBlockSize)) != RotateLeft(challenge.rndB)) {
    return SamResponse::Status(kSwAuthenticationFailed);
  }
  // Reached only after a match, so failed attempts are not counted.
  sam.CountUse(challenge.keyNumber);
  channel.host = SamHostSession{challenge.keyNumber, challenge.keyVersion,
                                DesCipher::ForSession(SessionKeyOf(rndA, challenge.rndB), HalvesEqual(challenge.key))};
  return {BlockBytes(cipher.Encrypt(RotateLeft(rndA))), kSwOk};
}

// KeyNo, KeyV, E(RndB) from the card [+ 8 diversification bytes with
// AuthMode bit 0]. Answers the host's cryptogram for the card:
// D(RndA) D(RndB' XOR D(RndA)).
SamResponse PiccChallenge(SamState& sam, SamChannel& channel, const SamApdu& apdu) {
  const bool diversified = (apdu.p1 & kAuthModeDiversified) != 0;
  // Refuses 8 bytes with a nonzero P1 as well, which AuthenticatePicc passes on as a step 1. The
  // offsets below rely on this check.
  if (apdu.data.size() != kPiccStep1Size + (diversified ? kDiversificationSize : 0)) {
    return SamResponse::Status(kSwWrongLength);
  }
  const uint8_t number = apdu.data[0];
  const SamKeyChoice choice = sam.ChooseKey(number, apdu.data[1], kSetPiccKey);
  if (choice.status != kSwOk) return SamResponse::Status(choice.status);
  const DesfireKey key =
      diversified ? DiversifiedKey(choice.key, std::span(apdu.data).subspan(kPiccStep1Size)) : choice.key;
  const auto rndA = RandomBlock();
  if (!rndA) return SamResponse::Status(kSwNoRandom);
  const DesCipher cipher = DesCipher::ForKey(key);
  const CipherBlock rndB = cipher.Decrypt(ToBlock(std::span(apdu.data).subspan(2)));
  channel.piccChallenge = SamPiccChallenge{number, key, *rndA, rndB};
  // The card runs encryption on what it receives, so the SAM prepares both blocks with decryption,
  // which that encryption cancels.
  return {cipher.DecipherSendMode(Concatenated(*rndA, RotateLeft(rndB))), kSwMoreSteps};
}

// E(RndA') from the card.
SamResponse PiccAnswer(SamState& sam, SamChannel& channel, const SamApdu& apdu) {
  if (!channel.piccChallenge) return SamResponse::Status(kSwConditionsOfUse);
  const SamPiccChallenge challenge = *channel.piccChallenge;
  channel.piccChallenge.reset();
  if (DesCipher::ForKey(challenge.key).Decrypt(ToBlock(apdu.data)) != RotateLeft(challenge.rndA)) {
    return SamResponse::Status(kSwAuthenticationFailed);
  }
  sam.CountUse(challenge.keyNumber);
  const bool singleDes = HalvesEqual(challenge.key);
  const DesfireKey sessionKey = SessionKeyOf(challenge.rndA, challenge.rndB);
  const size_t dumpedSize = singleDes ? kCipherBlockSize : kDesfireKeySize;
  // The dump permission is read from the key entry once, here; DumpSessionKey looks at the stored
  // flag, not at the entry.
  channel.picc = SamPiccSession{DesCipher::ForSession(sessionKey, singleDes),
                                Bytes(sessionKey.begin(), sessionKey.begin() + static_cast<std::ptrdiff_t>(dumpedSize)),
                                (sam.KeyEntry(challenge.keyNumber)->set & kSetDumpSessionKey) != 0};
  return SamResponse::Status(kSwOk);
}

}  // namespace

// Step 1: Lc 2, step 2: Lc 16 with P1 00.
SamResponse AuthenticateHost(SamState& sam, SamChannel& channel, const SamApdu& apdu) {
  // P1 plays no part in recognising step 1, as it carries AuthMode there. The old session goes
  // before the key is chosen, so a refused key leaves the channel without one, whereas a wrong
  // length leaves it untouched.
  if (apdu.data.size() == kHostStep1Size) {
    channel.host.reset();
    channel.hostChallenge.reset();
    return HostChallenge(sam, channel, apdu);
  }
  if (apdu.data.size() == kStep2Size && apdu.p1 == 0) return HostAnswer(sam, channel, apdu);
  return SamResponse::Status(kSwWrongLength);
}

// AID(3). The channel's sessions end: they belonged to the application
// selected before.
SamResponse SelectSamApplication(SamState&, SamChannel& channel, const SamApdu& apdu) {
  if (apdu.data.size() != kAidSize) return SamResponse::Status(kSwWrongLength);
  // Must precede the copy, or it would wipe the new AID. Pending challenges go too.
  channel = SamChannel{};
  std::copy(apdu.data.begin(), apdu.data.end(), channel.selectedAid.begin());
  return SamResponse::Status(kSwOk);
}

// Step 1: Lc 0Ah (12h diversified), step 2: Lc 8 with P1 00.
SamResponse AuthenticatePicc(SamState& sam, SamChannel& channel, const SamApdu& apdu) {
  // Everything that is not step 2 counts as step 1, so unlike in AuthenticateHost even a wrong
  // length ends the card session.
  if (apdu.data.size() == kCipherBlockSize && apdu.p1 == 0) return PiccAnswer(sam, channel, apdu);
  channel.picc.reset();
  channel.piccChallenge.reset();
  return PiccChallenge(sam, channel, apdu);
}

// The card session's key: 16 bytes, or 8 for a single-DES session.
SamResponse DumpSessionKey(SamState&, SamChannel& channel, const SamApdu&) {
  // The flag belongs to the session, so the session is checked first; each refusal has its own
  // status.
  if (!channel.picc) return SamResponse::Status(kSwConditionsOfUse);
  if (!channel.picc->dumpAllowed) return SamResponse::Status(kSwSecurityStatus);
  return {channel.picc->sessionKey, kSwOk};
}

}  // namespace sim
