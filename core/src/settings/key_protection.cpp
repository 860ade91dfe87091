/*
 * Encrypts single settings values with a random key kept in a per-user file, and decrypts them
 * again. A protected value is kProtectedPrefix followed by the hex digits of nonce, ciphertext and
 * tag, in that order. Both directions go through EnsureKey, which loads the key file into key_
 * once and, only when protecting, creates it if it is missing. Failures come back as fileio errors
 * with a text for the user and, where there is one, the errno value, which the code here compares
 * with ENOENT and EEXIST.
 */
#include "core/settings/key_protection.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <nettle/chacha-poly1305.h>
#include <nettle/memops.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>

#include <optional>
#include <span>
#include <vector>

#include "core/hex/hex_convert.h"
#include "core/settings/file_io.h"

namespace settings {
namespace {

constexpr std::size_t kNonceSize = CHACHA_POLY1305_NONCE_SIZE;
constexpr std::size_t kTagSize = CHACHA_POLY1305_DIGEST_SIZE;
// nettle takes the key as a bare pointer and reads its own fixed number of bytes, so a different
// array size would make it read past the end.
static_assert(KeyProtection::kKeySize == CHACHA_POLY1305_KEY_SIZE);

// Anything larger is certainly not a key file; it is read only to report it.
constexpr std::size_t kKeyFileReadLimit = 4096;

using Bytes = std::vector<std::uint8_t>;
using Key = std::array<std::uint8_t, KeyProtection::kKeySize>;

// getrandom may deliver fewer bytes than asked for, or be interrupted by a signal, so the loop
// advances over what arrived and goes on until the span is empty. After a failure the buffer may
// be partly filled and must not be used.
fileio::Status FillRandom(std::span<std::uint8_t> out) {
  while (!out.empty()) {
    const ssize_t got = ::getrandom(out.data(), out.size(), 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fileio::Error{std::string("The system's random number source failed: ") + std::strerror(errno), errno};
    }
    out = out.subspan(static_cast<std::size_t>(got));
  }
  return fileio::Ok();
}

std::string ToHex(std::span<const std::uint8_t> bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) hex += ByteToHex(byte);
  return hex;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Strict decoding: a protected value is either exactly what Protect wrote
// or damaged, so no character is folded or skipped.
std::optional<Bytes> FromHex(std::string_view hex) {
  // An odd number of digits cannot be whole bytes. Testing it first also keeps hex[i + 1] inside
  // the text.
  if (hex.size() % 2 != 0) return std::nullopt;
  Bytes bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigitValue(hex[i]);
    const int low = HexDigitValue(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // The shift binds tighter than the "or": the digits 3 and A give 3 * 16 + 10 = 58.
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return bytes;
}

// ChaCha20-Poly1305 with the prefix as associated data, so a value cannot
// be passed off under another format version.
class Aead {
 public:
  // nettle needs key, nonce and associated data in this order before any text. One object serves
  // one message: construct it, call Encrypt or Decrypt once, then Tag.
  Aead(const Key& key, std::span<const std::uint8_t, kNonceSize> nonce) {
    chacha_poly1305_set_key(&context_, key.data());
    chacha_poly1305_set_nonce(&context_, nonce.data());
    chacha_poly1305_update(&context_, kProtectedPrefix.size(),
                           reinterpret_cast<const std::uint8_t*>(kProtectedPrefix.data()));
  }
  Aead(const Aead&) = delete;
  Aead& operator=(const Aead&) = delete;
  // A plain memset on an object about to die may be optimised away; explicit_bzero is not.
  ~Aead() { explicit_bzero(&context_, sizeof context_); }

  void Encrypt(std::span<const std::uint8_t> plain, std::uint8_t* out) {
    chacha_poly1305_encrypt(&context_, plain.size(), out, plain.data());
  }
  void Decrypt(std::span<const std::uint8_t> cipher, std::uint8_t* out) {
    chacha_poly1305_decrypt(&context_, cipher.size(), out, cipher.data());
  }
  void Tag(std::uint8_t* out) { chacha_poly1305_digest(&context_, kTagSize, out); }

 private:
  chacha_poly1305_ctx context_{};
};

fileio::Error DamagedValue() {
  return fileio::Error{"A protected key entry of the settings file is damaged; it cannot be read."};
}

fileio::Error ForeignValue() {
  return fileio::Error{
      "A protected key entry of the settings file cannot be read: it was saved under another user account "
      "or on another computer, or the file was altered."};
}

fileio::Error NoKeyFile(const std::filesystem::path& keyFile) {
  return fileio::Error{"A protected key entry of the settings file cannot be read: there is no key file " +
                           keyFile.string() + ", so it was saved under another user account or on another computer.",
                       ENOENT};
}

// Stores kKeySize random bytes with mode 0600, after making the folder. The error of
// create_directories is not looked at, because mkdir fails right after it if the parent is still
// missing.
fileio::Status CreateKeyFile(const std::filesystem::path& keyFile) {
  const std::filesystem::path directory = keyFile.parent_path();
  if (!directory.empty()) {
    std::error_code error;
    std::filesystem::create_directories(directory.parent_path(), error);
    // The folder is created private; an existing one is left as it is.
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
      return fileio::Error{"Cannot create the folder " + directory.string() + ": " + std::strerror(errno), errno};
    }
  }
  Key key{};
  if (fileio::Status random = FillRandom(key); !random) return random;
  fileio::Status created = fileio::CreateFileAtomically(
      keyFile, std::string_view(reinterpret_cast<const char*>(key.data()), key.size()), 0600);
  // The local copy is wiped whether or not the file was written; EnsureKey reads the key back from
  // the file.
  explicit_bzero(key.data(), key.size());
  // Another instance of the program may have created it first; its key is
  // then the one to use.
  if (!created && created.failure().systemError == EEXIST) return fileio::Ok();
  return created;
}

}  // namespace

KeyProtection::KeyProtection(std::filesystem::path keyFile) : keyFile_(std::move(keyFile)) {}

KeyProtection::~KeyProtection() { explicit_bzero(key_.data(), key_.size()); }

fileio::Result<std::filesystem::path> KeyProtection::DefaultKeyFilePath() {
  std::filesystem::path configHome;
  // Only an absolute path counts. A relative one would make the key file, and so the key, depend
  // on the current folder.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    configHome = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    configHome = std::filesystem::path(home) / ".config";
  } else {
    return fileio::Error{"Cannot find the folder for the settings key file: neither XDG_CONFIG_HOME nor HOME is set."};
  }
  return configHome / "tagwright" / kKeyFileName;
}

bool KeyProtection::IsProtected(std::string_view value) { return value.starts_with(kProtectedPrefix); }

// The first successful call fills key_ and later ones return at once, so this object does not
// notice a key file that changes afterwards. A failed call leaves haveKey_ false, and the next
// call tries again.
fileio::Status KeyProtection::EnsureKey(bool createWhenMissing) {
  if (haveKey_) return fileio::Ok();
  fileio::Result<std::string> content = fileio::ReadPrivateFile(keyFile_, kKeyFileReadLimit);
  if (!content && content.failure().systemError == ENOENT) {
    // A new key could not decrypt what was stored with the old one, so when reading, a missing
    // file is reported and not replaced.
    if (!createWhenMissing) return NoKeyFile(keyFile_);
    if (fileio::Status created = CreateKeyFile(keyFile_); !created) return created;
    // Read back even after creating it, because the file may hold the key of another instance that
    // came first.
    content = fileio::ReadPrivateFile(keyFile_, kKeyFileReadLimit);
  }
  if (!content) return content.failure();
  std::string secret = std::move(content).value();
  // key_ is written only if the size is exact; the content read is wiped in both cases, before the
  // error return.
  const bool rightSize = secret.size() == kKeySize;
  if (rightSize) std::memcpy(key_.data(), secret.data(), kKeySize);
  explicit_bzero(secret.data(), secret.size());
  if (!rightSize) {
    return fileio::Error{"The key file " + keyFile_.string() + " is damaged: it must hold exactly " +
                         std::to_string(kKeySize) + " bytes."};
  }
  haveKey_ = true;
  return fileio::Ok();
}

// An empty value stays empty and needs no key file. With nettle's 12-byte nonce and 16-byte tag, a
// value of 5 characters is sealed into 33 bytes, which gives 66 hex digits after the prefix.
fileio::Result<std::string> KeyProtection::Protect(std::string_view plain) {
  if (plain.empty()) return std::string();
  if (fileio::Status key = EnsureKey(true); !key) return key.failure();
  // Each call draws a new nonce, since two values encrypted with the same key and nonce would
  // reveal how they differ. Protecting the same text twice therefore gives different results.
  std::array<std::uint8_t, kNonceSize> nonce{};
  if (fileio::Status random = FillRandom(nonce); !random) return random.failure();

  Bytes sealed(kNonceSize + plain.size() + kTagSize);
  std::memcpy(sealed.data(), nonce.data(), kNonceSize);
  Aead aead(key_, nonce);
  aead.Encrypt({reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()}, sealed.data() + kNonceSize);
  aead.Tag(sealed.data() + kNonceSize + plain.size());
  return std::string(kProtectedPrefix) + ToHex(sealed);
}

// A value without the prefix is returned unchanged, so entries stored as plain text can still be
// read.
fileio::Result<std::string> KeyProtection::Unprotect(std::string_view value) {
  if (!IsProtected(value)) return std::string(value);
  const std::optional<Bytes> sealed = FromHex(value.substr(kProtectedPrefix.size()));
  // The lower limit is nonce plus tag, 28 bytes. Without it the subtraction for the ciphertext
  // length below could wrap around.
  if (!sealed || sealed->size() < kNonceSize + kTagSize) return DamagedValue();
  if (fileio::Status key = EnsureKey(false); !key) return key.failure();

  const std::span<const std::uint8_t> bytes(*sealed);
  const std::span<const std::uint8_t> cipher = bytes.subspan(kNonceSize, bytes.size() - kNonceSize - kTagSize);
  Aead aead(key_, bytes.first<kNonceSize>());
  std::string plain(cipher.size(), '\0');
  aead.Decrypt(cipher, reinterpret_cast<std::uint8_t*>(plain.data()));
  // The tag is complete only after the whole ciphertext has been processed, so the decrypted text
  // is held back until the comparison succeeds and wiped if it does not. memeql_sec takes the same
  // time wherever the bytes differ.
  std::array<std::uint8_t, kTagSize> tag{};
  aead.Tag(tag.data());
  if (!memeql_sec(tag.data(), bytes.last<kTagSize>().data(), kTagSize)) {
    explicit_bzero(plain.data(), plain.size());
    return ForeignValue();
  }
  return plain;
}

}  // namespace settings
