// A my-d S memory card: 8-byte pages with two access bytes each, a 16-byte
// card key kept in two pages, an authentication counter and MAC-protected
// reads and writes.
//
// The reader reaches the card through its "as" and "z" commands (see
// reader/myds_link.h); this class is the card's side of that exchange:
//
// * Authentication, mutual, under the key in pages KeyPage and KeyPage+1:
//   BeginAuthentication answers E(RndC); FinishAuthentication takes
//   E(RndR) E(RndC rotated left) and answers E(RndR rotated left), after
//   which the session key is RndR[0-3] RndC[0-3] RndR[4-7] RndC[4-7]. Each
//   success counts up the 32-bit counter in bytes 0-3 of the counter page.
// * Commands: a frame of option byte (40h: the UID follows, 80h: a MAC
//   ends the frame), [UID], command code, page (2 bytes, most significant
//   first), data, [MAC]. The answer is the page (data and access bytes) for
//   reads and rereads, 00h for the other commands, NAK 01h when the access
//   bytes or the memory refuse the command and NAK 02h when the frame's MAC
//   is wrong; answers to a frame with a MAC carry their own MAC. A halted
//   card and a frame for another UID get no answer.
//
// Access byte 0 of a page: 01h reading needs a MAC, 02h writing needs a
// MAC, 40h never readable (the key pages), 80h never writable. Access byte 1
// is the application's.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "cards/card.h"
#include "crypto/des_cipher.h"

namespace sim {

inline constexpr uint8_t kMydsAck = 0x00;
inline constexpr uint8_t kMydsRefused = 0x01;
inline constexpr uint8_t kMydsBadMac = 0x02;
inline constexpr uint8_t kMydsAddressed = 0x40;
inline constexpr uint8_t kMydsWithMac = 0x80;

class MydsCard final : public Card {
 public:
  static constexpr int kPages = 0x4000;
  static constexpr int kPageSize = 8;
  static constexpr int kAccessSize = 2;
  static constexpr uint8_t kKeyPage = 0x04;
  static constexpr uint16_t kCounterPage = 0x0300;
  using Page = std::array<uint8_t, kPageSize + kAccessSize>;

  // The card key in pages 04h and 05h is `key`.
  MydsCard(std::array<uint8_t, 8> uid, const DesfireKey& key);

  std::string_view Type() const override { return "myds"; }
  std::vector<uint8_t> Uid() const override { return {uid_.begin(), uid_.end()}; }
  void Deselect() override;
  MydsCard* MyDs() override { return this; }

  // E(RndC) under the key in pages keyPage and keyPage+1; empty when the
  // card is halted, the pages do not exist or the counter is exhausted.
  std::optional<CipherBlock> BeginAuthentication(int keyPage, int counterPage);
  // The reader's E(RndR) E(RndC') (16 bytes): E(RndR') when RndC' is right,
  // else empty (no session).
  std::optional<CipherBlock> FinishAuthentication(std::span<const uint8_t> cryptogram);
  // One command frame; empty: no answer.
  std::optional<std::vector<uint8_t>> Command(std::span<const uint8_t> frame);

  int BlockCount() const override { return kPages; }
  // A page as data (8), access (2) and six zero bytes.
  std::optional<Block> PeekBlock(int page) const override;
  bool PokeBlock(int page, const Block& data) override;

 private:
  struct Pending {
    DesfireKey key;
    CipherBlock rndC;
    int counterPage;
  };
  struct Request {
    uint8_t code;
    int page;
    std::span<const uint8_t> data;
    bool mac;
  };

  std::vector<uint8_t> Run(const Request& request);
  std::vector<uint8_t> Read(const Request& request) const;
  std::vector<uint8_t> Write(const Request& request, int dataSize, bool restricted, bool reread);
  std::vector<uint8_t> WriteByte(const Request& request);
  std::vector<uint8_t> Halt(const Request& request);
  std::vector<uint8_t> Sealed(std::vector<uint8_t> answer, bool mac) const;
  bool MacMatches(std::span<const uint8_t> body, std::span<const uint8_t> mac) const;
  DesfireKey KeyIn(int keyPage) const;
  void CountAuthentication(int counterPage);

  std::array<uint8_t, 8> uid_;
  std::vector<Page> pages_;
  std::optional<Pending> pending_;
  std::optional<DesfireKey> session_;
  bool halted_ = false;
};

}  // namespace sim
