// The reader's key table: the data of its raw commands "ar" (login and
// logout), "it" (status), "rt" (reset), "uk" (add, update, delete a key),
// "uc" (change a key's type), "ia" and "ua" (read and write access rights).
//
// Login is a mutual DES challenge-response with a table key K: the reader
// sends its challenge, the host answers with its own challenge and the
// reader's enciphered under K, and the reader proves itself by returning
// the host's challenge enciphered under K. New keys travel enciphered under
// K, so no key crosses the line in the clear.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cards::keytable {

using Bytes = std::vector<uint8_t>;
using Challenge = std::array<uint8_t, 8>;

// The order of the page's type lists; the wire codes are index + 1.
enum class KeyType : uint8_t { kMyDS, kDesfire, kMifare };
uint8_t TypeCode(KeyType type);

// Key texts of these lengths are single DES keys; longer ones two-key
// triple DES.
inline constexpr size_t kSingleDesKeyText = 16;
inline constexpr size_t kTripleDesKeyText = 32;
inline constexpr size_t kMifareKeyText = 12;

// A key text is usable when it is hexadecimal of 16 or 32 characters.
bool ValidDesKeyText(std::string_view text);
// Codebook (ECB) flags of the DES service for a key text.
uint8_t CodebookFlags(std::string_view keyText);

// 8 random bytes from getrandom(); empty when the system has none to give.
std::optional<Challenge> RandomChallenge();

std::string LoginRequest(KeyType type, std::string_view indexText, bool ascii);
// The reader's challenge: the first 8 bytes of its reply.
std::optional<Challenge> ReaderChallenge(std::span<const uint8_t> replyBytes);
// "02", the host challenge and the reader's challenge enciphered with the key.
std::string LoginAnswer(std::string_view keyText, const Challenge& host, const Challenge& reader, bool ascii);
// The reader's proof: its reply deciphered with the key is the host challenge.
bool ReaderProved(std::string_view keyText, std::span<const uint8_t> replyBytes, const Challenge& host);
std::string LogoutData(bool ascii);

struct KeyUpdate {
  KeyType type = KeyType::kMyDS;
  bool remove = false;
  bool myDsTypeB = false;     // key type of a my-d S key: A or B
  std::string loginKeyText;   // K
  std::string newKeyText;     // N (a Mifare key: 12 characters)
  std::string userDataText;
};
// "uk" data: type, operation (A0h add/update, 50h delete, plus 01h/02h for
// a my-d S key of type A/B), user data, for my-d S the key check value (the
// first two bytes of 8 zero bytes enciphered with N), for add/update N
// enciphered with K. Empty when a key text is not a key.
std::optional<std::string> KeyUpdateData(const KeyUpdate& update, bool ascii);

std::string StatusData(KeyType type, bool ascii);
std::string ChangeTypeData(KeyType type, std::string_view indexText, KeyType newType, bool ascii);
std::string ReadAccessData(KeyType type, std::string_view indexText, bool ascii);
std::string WriteAccessData(KeyType type, std::string_view indexText, std::string_view rightsText, bool ascii);

}  // namespace cards::keytable
