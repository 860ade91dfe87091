/*
 * Applies the session cipher to file data in both directions, by protection mode: plain data are
 * copied, MACed data carry their MAC behind them, enciphered data are replaced by a cryptogram.
 */
#include "cards/desfire_session.h"

#include <algorithm>

#include "crypto/desfire_crc.h"

namespace sim {

Bytes DesfireSession::Protect(Protection protection, std::span<const uint8_t> data) const {
  Bytes sent(data.begin(), data.end());
  if (protection == Protection::kMac) {
    const MacBytes mac = cipher_.Mac(data);
    sent.insert(sent.end(), mac.begin(), mac.end());
  } else if (protection == Protection::kEnciphered) {
    sent = cipher_.EncryptCbc(WithCrcAndPadding(data));
  }
  return sent;
}

std::optional<Bytes> DesfireSession::Unprotect(Protection protection, std::span<const uint8_t> received,
                                               size_t plainLength) const {
  // The exact length is settled first, because splitting off the data and comparing the MAC behind
  // them rely on it.
  if (received.size() != ProtectedLength(protection, plainLength)) return std::nullopt;
  const auto data = received.first(plainLength);
  if (protection == Protection::kMac) {
    const MacBytes mac = cipher_.Mac(data);
    if (!std::equal(mac.begin(), mac.end(), received.begin() + static_cast<std::ptrdiff_t>(plainLength))) {
      return std::nullopt;
    }
  } else if (protection == Protection::kEnciphered) {
    Bytes plain = cipher_.UndoSendMode(received);
    // The check needs the CRC and padding still in place, so the buffer is cut to plainLength only
    // afterwards.
    if (!CrcAndPaddingFollow(plain, plainLength)) return std::nullopt;
    plain.resize(plainLength);
    return plain;
  }
  return Bytes(data.begin(), data.end());
}

}  // namespace sim
