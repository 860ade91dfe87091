// The reader's side of a my-d S card: "as" authenticates with a key of the
// reader's key table, "z" carries the card's memory commands and, when the
// host asks for it, seals them with a MAC under the session key and checks
// the MAC of the card's answer. The card's side is cards/myds_card.h.
//
// "as" data: option (20h, or 40h in addressed mode), KeyPage, KeyIndex,
// CounterPage (2), diversification data (up to 8 bytes, taken with leading
// zeros). The card key is the my-d S key KeyIndex of the key table
// diversified with the data. Replies: "L" authenticated, "X" a wrong key,
// "F" no such key or the card refuses, "N" no card, "?" bad data.
//
// "z" data: count n, then the n + 1 bytes of the card's frame (option, [UID],
// command, page, data). Replies: the card's answer in hexadecimal, "F" when
// the card refuses or does not answer (or a MAC is asked for without an
// authentication), "X" a MAC the card or the reader finds wrong, "N", "?".
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "crypto/des_cipher.h"
#include "reader/card_field.h"
#include "reader/key_table.h"
#include "reader/reply.h"

namespace sim {

class MydsLink {
 public:
  Reply Authenticate(std::span<const uint8_t> data, const KeyTable& keys, CardField& field);
  Reply Command(std::span<const uint8_t> data, CardField& field);
  // The reader was reset: the session ends.
  void Reset() { session_.reset(); }

 private:
  std::optional<DesfireKey> session_;
};

}  // namespace sim
