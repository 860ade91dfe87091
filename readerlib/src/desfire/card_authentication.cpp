/*
 * Runs the mutual challenge and response with the card and records the resulting session on the
 * channel. The card sends its enciphered RndB, receives a cryptogram over RndA and the rotated
 * RndB, and proves itself by returning RndA rotated. Either the host computes this with a key from
 * the input, or a SAM does and the host only relays the blocks. The old session is dropped first
 * and the new one stored last, so a failure at any step leaves the channel unauthenticated.
 */
#include "desfire/card_authentication.h"

#include "desfire/authentication_steps.h"
#include "desfire/byte_fields.h"
#include "desfire/sam_commands.h"

namespace readerlib {

namespace {

constexpr uint8_t kInsAuthenticatePicc = 0x0A;
constexpr uint8_t kInsDumpSessionKey = 0xD5;
constexpr uint8_t kAuthModeDiversified = 0x01;
constexpr size_t kSamCryptogramSize = 16;
const ByteString kSuccess{kCardStatusOk};

// The card's first answer: AFh with ek(RndB). Anything else goes to the
// caller marked "D".
Result<CardReply> RequestChallenge(CommandContext& context, const CommandEntry& entry, uint8_t keyNumber) {
  const uint8_t command[] = {entry.code, keyNumber};
  auto reply = context.card.Transceive(command);
  if (!reply) return reply;
  // The length check guarantees that the later ToBlock copies a full block instead of padding a
  // short one.
  if (reply->status != kCardStatusMoreFrames || reply->data.size() != kCipherBlockSize) {
    return Outcome::Marked(kMarkerCardStatus, reply->Whole());
  }
  return reply;
}

// Sends AFh with the host's cryptogram; the card answers 00h with ek(RndA').
Result<CipherBlock> AnswerChallenge(CommandContext& context, std::span<const uint8_t> cryptogram) {
  auto reply = context.card.Transceive(Concatenate(std::span(&kCardStatusMoreFrames, 1), cryptogram));
  if (!reply) return reply.failure();
  // An error status is passed on with the card's whole reply, while a good status with the wrong
  // length counts as a failed authentication.
  if (reply->status != kCardStatusOk) return Outcome::Marked(kMarkerCardStatus, reply->Whole());
  if (reply->data.size() != kCipherBlockSize) return Outcome::Marker(kMarkerAuthFailed);
  return ToBlock(reply->data);
}

// KeyNoTag(1) + KeyPICC(16).
Outcome AuthenticateLocally(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input) {
  // The input must hold at least the key number; a short key would be padded with zeros by ToKey.
  const SessionKey key = ToKey(input.subspan(1));
  const DesfireCipher cipher = DesfireCipher::TripleDes(key);
  auto challenge = RequestChallenge(context, entry, input[0]);
  if (!challenge) return challenge.failure();
  const CipherBlock rndB = ToBlock(cipher.Decrypt(challenge->data));
  const auto rndA = DrawRandomBlock();
  if (!rndA) return Outcome::Marker(kMarkerAuthFailed);
  const CipherBlock rotatedB = RotateLeft(rndB);
  auto answer = AnswerChallenge(context, cipher.DecipherSendMode(Concatenate(*rndA, rotatedB)));
  if (!answer) return answer.failure();
  // Only a card that holds the same key can return RndA rotated by one byte, so no session is
  // stored before this comparison.
  if (ToBlock(cipher.Decrypt(*answer)) != RotateLeft(*rndA)) return Outcome::Marker(kMarkerAuthFailed);
  // Single DES is judged by the card key, whose equal halves reduce triple DES to single DES. The
  // session key mixes random bytes and would not show it.
  context.Channel().card = Session{true, HalvesEqual(key), ComposeSessionKey(*rndA, rndB), input[0]};
  return Outcome::Reply(kSuccess);
}

// In SAM mode 2 the engine enciphers itself and needs the session key; a
// DES session key may come as 8 bytes.
Failure TakeSessionKeyFromSam(CommandContext& context, Session& session) {
  auto key = context.sam.TransmitExpecting({kInsDumpSessionKey, 0x00, 0x00, {}, true});
  if (!key) return key.failure();
  if (key->size() == kCipherBlockSize) key->insert(key->end(), key->begin(), key->end());
  if (key->size() != kSessionKeySize) return Outcome::Marker(kMarkerSamFailed);
  session.key = ToKey(*key);
  // The card key stays in the SAM, so here the session key itself has to tell: an 8-byte key was
  // doubled above and therefore has equal halves.
  session.singleDes = HalvesEqual(session.key);
  return std::nullopt;
}

// KeyNoTag(1) + AuthMode(1) + KeyNoSAM(1) + KeyV(1) [+ TagUID(7), which
// AuthMode bit 0 asks for].
Outcome AuthenticateWithSam(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input) {
  const uint8_t authMode = input[1];
  const bool diversified = (authMode & kAuthModeDiversified) != 0;
  // Checked before the card is addressed: four parameter bytes and the 7-byte UID make 11. Without
  // the mode bit, a UID in the input is ignored.
  if (diversified && input.size() < 4 + kUidSize) return Outcome::Marker(kMarkerInvalid);
  auto challenge = RequestChallenge(context, entry, input[0]);
  if (!challenge) return challenge.failure();
  // The data field is built in the order KeyNoSAM, KeyV, ek(RndB) and, if asked for, the
  // diversification input.
  Apdu first{kInsAuthenticatePicc, authMode, 0x00, {input[2], input[3]}, true};
  first.data.insert(first.data.end(), challenge->data.begin(), challenge->data.end());
  if (diversified) {
    const ByteString diversification = DiversificationInput(input.subspan(4));
    first.data.insert(first.data.end(), diversification.begin(), diversification.end());
  }
  auto cryptogram = context.sam.TransmitExpecting(first, kSamMoreSteps);
  if (!cryptogram) return cryptogram.failure();
  if (cryptogram->size() != kSamCryptogramSize) return Outcome::Marker(kMarkerSamFailed);
  auto answer = AnswerChallenge(context, *cryptogram);
  if (!answer) return answer.failure();
  // The host knows neither RndA nor the key, so it hands the card's answer to the SAM and relies
  // on the SAM's status for the verdict.
  auto confirmed = context.sam.TransmitExpecting(
      {kInsAuthenticatePicc, 0x00, 0x00, ByteString(answer->begin(), answer->end()), false});
  if (!confirmed) return confirmed.failure();
  Session session{true, false, {}, input[0]};
  // In the other modes the session is stored with an all-zero key. If fetching the key fails, the
  // function returns before the session reaches the channel.
  if (context.Channel().samMode == SamMode::kKeyStore) {
    if (auto failure = TakeSessionKeyFromSam(context, session)) return *failure;
  }
  context.Channel().card = session;
  return Outcome::Reply(kSuccess);
}

}  // namespace

// The channel is not authenticated from the start of an authentication
// until it succeeds.
Outcome RunAuthenticate(CommandContext& context, const CommandEntry& entry, std::span<const uint8_t> input) {
  context.Channel().card = Session{};
  return context.SamAuthenticates() ? AuthenticateWithSam(context, entry, input)
                                    : AuthenticateLocally(context, entry, input);
}

}  // namespace readerlib
