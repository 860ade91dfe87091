/*
 * Builds the data fields of the reader's key table commands and does the cryptographic side of the
 * login. The login is mutual: LoginRequest opens it, ReaderChallenge takes the reader's random
 * bytes from the reply, LoginAnswer returns them enciphered along with the host's challenge, and
 * ReaderProved checks that the reader enciphered that challenge with the same key. One host
 * challenge and one key text must therefore serve the whole exchange. Where a function takes
 * ascii, its result is hexadecimal text or raw bytes accordingly.
 */
#include "core/cards/key_management.h"

#include <readerlib/reader.h>
#include <sys/random.h>

#include <algorithm>
#include <cctype>

#include "core/cards/card_bytes.h"
#include "core/hex/hex_convert.h"

namespace cards::keytable {

namespace {

constexpr uint8_t kLoginStep1 = 0x01;
constexpr uint8_t kLoginStep2 = 0x02;
constexpr uint8_t kLogout = 0x00;
constexpr uint8_t kAddOrUpdate = 0xA0;
constexpr uint8_t kDelete = 0x50;
constexpr uint8_t kMyDsTypeA = 0x01;
constexpr uint8_t kMyDsTypeB = 0x02;
constexpr size_t kCheckValueBytes = 2;
// Zero digits appended to a Mifare key so that its length passes ValidDesKeyText.
constexpr size_t kMifareKeyPadding = 20;

Bytes BytesOf(std::string_view text) {
  const std::string bytes = HexPairsToBytes(text);
  return {bytes.begin(), bytes.end()};
}

std::string Out(std::span<const uint8_t> bytes, bool ascii) { return WireData(bytes, ascii); }
std::string Out(uint8_t byte, bool ascii) { return WireData(std::span<const uint8_t>(&byte, 1), ascii); }
std::string TextOut(std::string_view text, bool ascii) { return ascii ? std::string(text) : HexPairsToBytes(text); }
std::string ByteFieldOut(std::string_view text, bool ascii) { return EncodeByteField(text, !ascii); }

bool Hexadecimal(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

Bytes Encipher(uint8_t flags, const Bytes& key, std::span<const uint8_t> data) {
  // The buffer starts zeroed, and with chained flags the service takes the initial value from it;
  // this is what chains new keys from zero.
  Bytes out(data.size());
  ReaderDesEncrypt(flags, key.data(), data.data(), static_cast<int32_t>(data.size()), out.data());
  return out;
}

}  // namespace

// Wire codes are the enumerator plus one, so the order of KeyType is part of the protocol.
uint8_t TypeCode(KeyType type) { return static_cast<uint8_t>(static_cast<uint8_t>(type) + 1); }

bool ValidDesKeyText(std::string_view text) {
  return (text.size() == kSingleDesKeyText || text.size() == kTripleDesKeyText) && Hexadecimal(text);
}

uint8_t CodebookFlags(std::string_view keyText) {
  // Every length other than the single one selects triple DES, so the text must have passed
  // ValidDesKeyText.
  return keyText.size() == kSingleDesKeyText ? kDesCodebook : static_cast<uint8_t>(kDesCodebook | kDesTriple);
}

std::optional<Challenge> RandomChallenge() {
  Challenge challenge{};
  size_t filled = 0;
  while (filled < challenge.size()) {
    const ssize_t got = getrandom(challenge.data() + filled, challenge.size() - filled, 0);
    // getrandom may deliver fewer bytes than asked for, hence the loop; a failure gives no
    // challenge rather than a partly filled one.
    if (got <= 0) return std::nullopt;
    filled += static_cast<size_t>(got);
  }
  return challenge;
}

std::string LoginRequest(KeyType type, std::string_view indexText, bool ascii) {
  return Out(kLoginStep1, ascii) + Out(TypeCode(type), ascii) + ByteFieldOut(indexText, ascii);
}

std::optional<Challenge> ReaderChallenge(std::span<const uint8_t> replyBytes) {
  Challenge challenge{};
  // Bytes beyond the challenge are ignored, a shorter reply is refused.
  if (replyBytes.size() < challenge.size()) return std::nullopt;
  std::copy_n(replyBytes.begin(), challenge.size(), challenge.begin());
  return challenge;
}

std::string LoginAnswer(std::string_view keyText, const Challenge& host, const Challenge& reader, bool ascii) {
  const Bytes enciphered = Encipher(CodebookFlags(keyText), BytesOf(keyText), reader);
  return Out(kLoginStep2, ascii) + Out(host, ascii) + Out(enciphered, ascii);
}

bool ReaderProved(std::string_view keyText, std::span<const uint8_t> replyBytes, const Challenge& host) {
  const auto proof = ReaderChallenge(replyBytes);
  if (!proof) return false;
  Challenge plain{};
  const Bytes key = BytesOf(keyText);
  ReaderDesDecrypt(CodebookFlags(keyText), key.data(), proof->data(), static_cast<int32_t>(proof->size()), plain.data());
  return plain == host;
}

std::string LogoutData(bool ascii) { return Out(kLogout, ascii); }

std::optional<std::string> KeyUpdateData(const KeyUpdate& update, bool ascii) {
  const bool myDs = update.type == KeyType::kMyDS;
  std::string newKeyText = update.newKeyText;
  if (update.type == KeyType::kMifare) {
    if (newKeyText.size() != kMifareKeyText || !Hexadecimal(newKeyText)) return std::nullopt;
    newKeyText.append(kMifareKeyPadding, '0');
  }
  // Both keys are checked even for a removal, which does not send the new key.
  if (!ValidDesKeyText(update.loginKeyText) || !ValidDesKeyText(newKeyText)) return std::nullopt;
  uint8_t operation = update.remove ? kDelete : kAddOrUpdate;
  // The type goes into the low bits: adding a type B key gives 0xA2, deleting a type A key 0x51.
  if (myDs) operation |= update.myDsTypeB ? kMyDsTypeB : kMyDsTypeA;
  std::string data = Out(TypeCode(update.type), ascii) + Out(operation, ascii) + TextOut(update.userDataText, ascii);
  const Bytes newKey = BytesOf(newKeyText);
  if (myDs) {
    // The check value is the start of a zero block enciphered with the new key; it is sent for
    // removals too.
    const Bytes check = Encipher(CodebookFlags(newKeyText), newKey, Bytes(8, 0));
    data += Out(std::span<const uint8_t>(check.data(), kCheckValueBytes), ascii);
  }
  if (update.remove) return data;
  // my-d S keys go in codebook mode, DESFire and Mifare keys chained from a
  // zero initial value.
  const uint8_t chaining = myDs ? kDesCodebook : 0;
  // The length of the login key, not of the new key, chooses single or triple DES, because the
  // login key enciphers here.
  const uint8_t flags =
      static_cast<uint8_t>(chaining | (update.loginKeyText.size() == kSingleDesKeyText ? 0 : kDesTriple));
  return data + Out(Encipher(flags, BytesOf(update.loginKeyText), newKey), ascii);
}

std::string StatusData(KeyType type, bool ascii) { return Out(TypeCode(type), ascii); }

std::string ChangeTypeData(KeyType type, std::string_view indexText, KeyType newType, bool ascii) {
  return Out(TypeCode(type), ascii) + ByteFieldOut(indexText, ascii) + Out(TypeCode(newType), ascii);
}

std::string ReadAccessData(KeyType type, std::string_view indexText, bool ascii) {
  return Out(TypeCode(type), ascii) + ByteFieldOut(indexText, ascii);
}

std::string WriteAccessData(KeyType type, std::string_view indexText, std::string_view rightsText, bool ascii) {
  return ReadAccessData(type, indexText, ascii) + TextOut(rightsText, ascii);
}

}  // namespace cards::keytable
