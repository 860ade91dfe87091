/*
 * Runs a two-step challenge and response with the SAM and, on success, stores the resulting
 * session in the channel's host slot. Diversification happens before the first exchange, so both
 * cryptograms and the stored session rest on the same key. The first answer carries the SAM's
 * enciphered random block, and the second must return the host's own one rotated.
 */
#include "desfire/sam_host_authentication.h"

#include "desfire/authentication_steps.h"
#include "desfire/byte_fields.h"
#include "desfire/sam_commands.h"

namespace readerlib {

namespace {

constexpr size_t kKeyOffset = 3;

}  // namespace

SessionKey DiversifyKey(const SessionKey& key, std::span<const uint8_t> uid) {
  return ToKey(DesfireCipher::TripleDes(key).Encrypt(key, ToBlock(DiversificationInput(uid))));
}

// AuthMode(1) + KeyNo(1) + KeyV(1) + Key(16) [+ SamUID(7), needed when
// AuthMode is not 0]. Unlike the card, the SAM expects the host to use the
// encryption function.
Outcome RunSamAuthenticateHost(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input) {
  const uint8_t authMode = input[0];
  const bool diversified = authMode != 0;
  if (diversified && input.size() < kKeyOffset + kSessionKeySize + kUidSize) return Outcome::Marker(kMarkerInvalid);
  Session& host = context.Channel().host;
  // Clearing here means that a failure further down leaves the channel without a host session; the
  // length refusal above keeps the previous one.
  host = Session{};
  SessionKey key = ToKey(input.subspan(kKeyOffset));
  if (diversified) key = DiversifyKey(key, input.subspan(kKeyOffset + kSessionKeySize));
  const DesfireCipher cipher = DesfireCipher::TripleDes(key);

  auto challenge =
      context.sam.TransmitExpecting({entry.code, authMode, 0x00, {input[1], input[2]}, true}, kSamMoreSteps);
  if (!challenge) return challenge.failure();
  if (challenge->size() != kCipherBlockSize) return Outcome::Marker(kMarkerSamFailed);
  const CipherBlock rndB = ToBlock(cipher.Decrypt(*challenge));
  const auto rndA = DrawRandomBlock();
  if (!rndA) return Outcome::Marker(kMarkerAuthFailed);
  const ByteString cryptogram = cipher.Encrypt(Concatenate(*rndA, RotateLeft(rndB)));

  auto answer = context.sam.TransmitExpecting({entry.code, 0x00, 0x00, cryptogram, false});
  if (!answer) return answer.failure();
  if (answer->size() != kCipherBlockSize) return Outcome::Marker(kMarkerSamFailed);
  // The SAM proves that it holds the key by returning rndA rotated; the session is stored after
  // this comparison, so a mismatch leaves it cleared.
  if (ToBlock(cipher.Decrypt(*answer)) != RotateLeft(*rndA)) return Outcome::Marker(kMarkerAuthFailed);
  host = Session{true, HalvesEqual(key), ComposeSessionKey(*rndA, rndB), input[1]};
  return Outcome::Reply({0x90, 0x00});
}

}  // namespace readerlib
