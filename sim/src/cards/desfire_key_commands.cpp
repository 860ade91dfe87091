/*
 * Runs the challenge and response that open a session, and the commands that read or change keys
 * and key settings. Authenticate sends the enciphered RndB and leaves the host's answer to
 * CheckChallengeAnswer, which starts the session. ChangeKey and ChangeKeySettings need that
 * session twice: its key number decides whether they are allowed, and its cipher opens their data.
 * All of them work on the level that is selected at the time.
 */
#include "cards/desfire_key_commands.h"

#include <algorithm>

#include "crypto/desfire_crc.h"
#include "crypto/session_keys.h"

namespace sim {

namespace {

constexpr size_t kChallengeAnswerSize = 2 * kCipherBlockSize;
// Three cipher blocks: a key of 16 bytes, two CRCs of 2 and 4 bytes of padding, or the key, one
// CRC and 6 bytes of padding.
constexpr size_t kChangeKeyCryptogramSize = 24;
// With this right each key other than key 0 is changed in a session with that same key.
constexpr uint8_t kChangeKeyWithItself = 0x0E;
// With this right no key but key 0 can be changed.
constexpr uint8_t kKeysFrozen = 0x0F;

DesfireAnswer Error(DesfireStatus status) { return DesfireAnswer::Status(status); }

Bytes BlockBytes(const CipherBlock& block) { return Bytes(block.begin(), block.end()); }

// The host's AFh frame: D(RndA) and D(RndB' XOR D(RndA)), which the card
// undoes with the encryption function.
DesfireAnswer CheckChallengeAnswer(DesfirePicc& picc, uint8_t keyNumber, const DesfireKey& key,
                                   const CipherBlock& rndB, std::span<const uint8_t> answer) {
  if (answer.size() != kChallengeAnswerSize) return Error(DesfireStatus::kLengthError);
  const DesCipher cipher = DesCipher::ForKey(key);
  const Bytes plain = cipher.UndoSendMode(answer);
  const CipherBlock rndA = ToBlock(plain);
  // Only a host that could decipher RndB can return it rotated, so this comparison proves that it
  // holds the key.
  if (ToBlock(std::span(plain).subspan(kCipherBlockSize)) != RotateLeft(rndB)) {
    return Error(DesfireStatus::kAuthenticationError);
  }
  // The session key depends on both random blocks, so neither side fixes it alone.
  picc.StartSession(keyNumber, SessionKeyOf(rndA, rndB), HalvesEqual(key));
  // The card's own proof, still enciphered with the authentication key and not with the new
  // session key.
  return DesfireAnswer::Ok(BlockBytes(cipher.Encrypt(RotateLeft(rndA))));
}

// The session may change key `number` of the selected level.
DesfireStatus MayChangeKey(const DesfirePicc& picc, DesfireApplication& application, uint8_t number) {
  const auto sessionKey = picc.SessionKey();
  if (!sessionKey) return DesfireStatus::kAuthenticationError;
  // Key 0 has a setting of its own, and the change key right is not consulted for it.
  if (number == 0) {
    if (!application.Allows(kSettingMasterKeyChangeable)) return DesfireStatus::kPermissionDenied;
    return sessionKey == 0 ? DesfireStatus::kOk : DesfireStatus::kAuthenticationError;
  }
  const uint8_t right = application.ChangeKeyRight();
  if (right == kKeysFrozen) return DesfireStatus::kPermissionDenied;
  // With right 3, key 5 needs a session with key 3; with 0Eh it needs one with key 5.
  const uint8_t needed = right == kChangeKeyWithItself ? number : right;
  return sessionKey == needed ? DesfireStatus::kOk : DesfireStatus::kAuthenticationError;
}

// The key of the session itself travels as new key, CRC; any other key as
// new XOR old key, the CRC of that, the CRC of the new key. Zero padding.
std::optional<DesfireKey> NewKeyFrom(std::span<const uint8_t> plain, const DesfireKey& oldKey, bool sessionKey) {
  constexpr size_t kCrcEnd = kDesfireKeySize + 2;
  if (sessionKey) {
    if (!CrcAndPaddingFollow(plain, kDesfireKeySize)) return std::nullopt;
    return ToKey(plain);
  }
  DesfireKey newKey;
  // The plain bytes are new XOR old, so a second XOR with the old key leaves the new one.
  std::transform(oldKey.begin(), oldKey.end(), plain.begin(), newKey.begin(), [](uint8_t a, uint8_t b) { return a ^ b; });
  Bytes newKeyCrc;
  AppendCrc(newKeyCrc, newKey);
  // Starts at byte 18 of 24: the CRC of the new key, then four bytes that must be zero.
  const auto rest = plain.subspan(kCrcEnd);
  // The first CRC covers the bytes as sent and shows damage on the way. The second covers the
  // resulting key and shows a host that started from a wrong old key.
  if (!CrcAndPaddingFollow(plain.first(kCrcEnd), kDesfireKeySize) ||
      !std::equal(newKeyCrc.begin(), newKeyCrc.end(), rest.begin()) ||
      !std::all_of(rest.begin() + 2, rest.end(), [](uint8_t byte) { return byte == 0; })) {
    return std::nullopt;
  }
  return newKey;
}

}  // namespace

// KeyNo. The card answers AFh with E(RndB); the host's AFh frame follows.
DesfireAnswer Authenticate(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  if (parameters.size() != 1) return Error(DesfireStatus::kLengthError);
  // Done before the key is looked up, so an attempt that fails from here on leaves no session
  // behind.
  picc.EndSession();
  const uint8_t keyNumber = parameters[0];
  if (!picc.Selected().HasKey(keyNumber)) return Error(DesfireStatus::kNoSuchKey);
  const DesfireKey key = picc.Selected().Key(keyNumber);
  const auto rndB = RandomBlock();
  if (!rndB) return Error(DesfireStatus::kCryptoError);
  // key and rndB are copied into the continuation, since the locals are gone when the next frame
  // arrives; picc is a reference and must outlive it.
  return DesfireAnswer::More(BlockBytes(DesCipher::ForKey(key).Encrypt(*rndB)),
                             [&picc, keyNumber, key, rndB = *rndB](std::span<const uint8_t> answer) {
                               return CheckChallengeAnswer(picc, keyNumber, key, rndB, answer);
                             });
}

// 8 bytes: the new settings, their CRC and padding in send mode.
DesfireAnswer ChangeKeySettings(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  if (parameters.size() != kCipherBlockSize) return Error(DesfireStatus::kLengthError);
  if (!picc.MasterKeySession()) return Error(DesfireStatus::kAuthenticationError);
  DesfireApplication& application = picc.Selected();
  // Once this bit is cleared, this command cannot set it again.
  if (!application.Allows(kSettingConfigurationChangeable)) return Error(DesfireStatus::kPermissionDenied);
  const Bytes plain = picc.Session()->Cipher().UndoSendMode(parameters);
  // One byte of settings, 2 of CRC and 5 of padding fill the block.
  if (!CrcAndPaddingFollow(plain, 1)) return Error(DesfireStatus::kIntegrityError);
  application.SetKeySettings(plain[0]);
  return DesfireAnswer::Ok();
}

// Answers the settings and the number of keys.
DesfireAnswer GetKeySettings(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  if (!parameters.empty()) return Error(DesfireStatus::kLengthError);
  const DesfireApplication& application = picc.Selected();
  if (!application.Allows(kSettingFreeListing) && !picc.MasterKeySession()) {
    return Error(DesfireStatus::kAuthenticationError);
  }
  return DesfireAnswer::Ok({application.KeySettings(), static_cast<uint8_t>(application.KeyCount())});
}

// KeyNo + 24 bytes in send mode. Changing the session's own key ends the
// session.
DesfireAnswer ChangeKey(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  if (parameters.size() != 1 + kChangeKeyCryptogramSize) return Error(DesfireStatus::kLengthError);
  const uint8_t number = parameters[0];
  DesfireApplication& application = picc.Selected();
  if (!application.HasKey(number)) return Error(DesfireStatus::kNoSuchKey);
  // Passing this check means that a session exists, so Session() can be used below.
  if (const DesfireStatus status = MayChangeKey(picc, application, number); status != DesfireStatus::kOk) {
    return Error(status);
  }
  // Chooses the layout NewKeyFrom expects, and must be read before the session is ended.
  const bool sessionKey = picc.SessionKey() == number;
  const Bytes plain = picc.Session()->Cipher().UndoSendMode(parameters.subspan(1));
  const auto newKey = NewKeyFrom(plain, application.Key(number), sessionKey);
  if (!newKey) return Error(DesfireStatus::kIntegrityError);
  // Reached only after all CRCs and the padding have matched; a refused command keeps the old key.
  application.SetKey(number, *newKey);
  if (sessionKey) picc.EndSession();
  return DesfireAnswer::Ok();
}

// Needs no session, only an existing key.
DesfireAnswer GetKeyVersion(DesfirePicc& picc, std::span<const uint8_t> parameters) {
  if (parameters.size() != 1) return Error(DesfireStatus::kLengthError);
  if (!picc.Selected().HasKey(parameters[0])) return Error(DesfireStatus::kNoSuchKey);
  return DesfireAnswer::Ok({picc.Selected().KeyVersion(parameters[0])});
}

}  // namespace sim
