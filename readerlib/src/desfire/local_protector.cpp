#include "desfire/local_protector.h"

#include <algorithm>

#include "readerlib/internal/crc16a.h"

namespace readerlib {

namespace {

constexpr size_t kCrcSize = 2;

// The CRC of the first `length` bytes follows them.
bool CrcFollows(std::span<const uint8_t> plain, size_t length) {
  if (length + kCrcSize > plain.size()) return false;
  ByteString crc;
  AppendCrc16A(crc, plain.first(length));
  return std::equal(crc.begin(), crc.end(), plain.begin() + static_cast<std::ptrdiff_t>(length));
}

// A whole file was read: the data end where their CRC is followed by zero
// padding only, which can only be within the last block and two bytes. The
// most padding is tried first: one byte less of padding always fits too,
// because the CRC over data and the CRC's low byte is the CRC's high byte.
std::optional<size_t> FindPlainLength(std::span<const uint8_t> plain) {
  for (size_t padding = kCipherBlockSize; padding-- > 0;) {
    if (padding + kCrcSize > plain.size()) continue;
    const size_t length = plain.size() - kCrcSize - padding;
    const auto trailing = plain.last(padding);
    if (std::all_of(trailing.begin(), trailing.end(), [](uint8_t byte) { return byte == 0; }) &&
        CrcFollows(plain, length)) {
      return length;
    }
  }
  return std::nullopt;
}

}  // namespace

Result<ByteString> LocalProtector::Encipher(std::span<const uint8_t> plain) {
  ByteString block(plain.begin(), plain.end());
  AppendCrc16A(block, plain);
  PadToBlocks(block);
  return cipher_.DecipherSendMode(block);
}

Result<ByteString> LocalProtector::Mac(std::span<const uint8_t> data) {
  const auto mac = cipher_.ComputeMac(data);
  return ByteString(mac.begin(), mac.end());
}

Failure LocalProtector::VerifyMac(std::span<const uint8_t> data, std::span<const uint8_t> mac) {
  const auto expected = cipher_.ComputeMac(data);
  if (!std::equal(expected.begin(), expected.end(), mac.begin(), mac.end())) {
    return Outcome::Marker(kMarkerCheckFailed);
  }
  return std::nullopt;
}

Result<ByteString> LocalProtector::Decipher(std::span<const uint8_t> cipher, size_t plainLength) {
  if (cipher.empty() || cipher.size() % kCipherBlockSize != 0) return Outcome::Marker(kMarkerCheckFailed);
  const ByteString plain = cipher_.Decrypt(cipher);
  const auto length = plainLength != 0 ? std::optional<size_t>(plainLength) : FindPlainLength(plain);
  if (!length || !CrcFollows(plain, *length)) return Outcome::Marker(kMarkerCheckFailed);
  return ByteString(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(*length));
}

}  // namespace readerlib
