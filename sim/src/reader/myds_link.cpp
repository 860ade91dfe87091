/*
 * Runs a mutual challenge-response with a my-d S card, then passes memory frames to it, adding and
 * checking a MAC when the frame's option asks for one. Authenticate stores a session key in
 * session_ only after the card's proof has matched, and Command needs that key for frames with a
 * MAC; plain frames go through without one.
 */
#include "reader/myds_link.h"

#include <algorithm>

#include "cards/myds_card.h"
#include "crypto/session_keys.h"

namespace sim {

namespace {

constexpr size_t kAuthenticationHeader = 5;  // option, KeyPage, KeyIndex, CounterPage
constexpr size_t kDiversificationSize = 8;
constexpr size_t kShortestFrame = 4;  // option, command, page

Reply Refused() { return Reply::Error('F'); }
Reply SecurityFailure() { return Reply::Error('X'); }
Reply NoCard() { return Reply::Error('N'); }

CipherBlock DiversificationOf(std::span<const uint8_t> data) {
  // Right-aligns the data: 01 02 03 becomes 00 00 00 00 00 01 02 03. The data must not be longer
  // than the block, which Authenticate's size check ensures.
  CipherBlock block{};
  std::copy(data.begin(), data.end(), block.end() - static_cast<long>(data.size()));
  return block;
}

}  // namespace

Reply MydsLink::Authenticate(std::span<const uint8_t> data, const KeyTable& keys, CardField& field) {
  // Dropped before any check, so a failed attempt also ends the earlier session.
  session_.reset();
  if (data.size() <= kAuthenticationHeader || data.size() > kAuthenticationHeader + kDiversificationSize) {
    return Reply::Unknown();
  }
  Card* card = field.Reach();
  if (!card) return NoCard();
  MydsCard* myds = card->MyDs();
  const auto masterKey = keys.MydsKey(data[2]);
  if (!myds || !masterKey) return Refused();
  const CipherBlock diversification = DiversificationOf(data.subspan(kAuthenticationHeader));
  const DesCipher cipher = DesCipher::ForKey(DiversifiedKey(*masterKey, diversification));

  const auto challenge = myds->BeginAuthentication(data[1], data[3] << 8 | data[4]);
  const auto rndR = RandomBlock();
  if (!challenge || !rndR) return Refused();
  const CipherBlock rndC = cipher.Decrypt(*challenge);
  Bytes cryptogram;
  // The rotated rndC shows the card that the reader could decrypt its challenge; rndR is the
  // reader's own challenge, checked below.
  for (const CipherBlock& block : {cipher.Encrypt(*rndR), cipher.Encrypt(RotateLeft(rndC))}) {
    cryptogram.insert(cryptogram.end(), block.begin(), block.end());
  }
  const auto proof = myds->FinishAuthentication(cryptogram);
  if (!proof || cipher.Decrypt(*proof) != RotateLeft(*rndR)) return SecurityFailure();
  session_ = SessionKeyOf(*rndR, rndC);
  return Reply::Letter('L');
}

Reply MydsLink::Command(std::span<const uint8_t> data, CardField& field) {
  // A count of 3 announces four frame bytes, five in all. The size test comes first so that
  // data[0] exists.
  if (data.size() < 1 + kShortestFrame || data[0] + 2u != data.size()) return Reply::Unknown();
  Bytes frame(data.begin() + 1, data.end());
  const bool mac = (frame[0] & kMydsWithMac) != 0;
  Card* card = field.Reach();
  if (!card) return NoCard();
  MydsCard* myds = card->MyDs();
  if (!myds || (mac && !session_)) return Refused();
  if (mac) {
    const MacBytes seal = DesCipher::ForKey(*session_).Mac(frame);
    frame.insert(frame.end(), seal.begin(), seal.end());
  }
  auto answer = myds->Command(frame);
  // The one-byte refusals carry no MAC, so they are sorted out before the answer's MAC is checked.
  if (!answer || *answer == Bytes{kMydsRefused}) return Refused();
  if (*answer == Bytes{kMydsBadMac}) return SecurityFailure();
  if (mac) {
    // Keeps the subtraction below from wrapping and leaves at least one byte of body.
    if (answer->size() <= kMacSize) return SecurityFailure();
    const auto body = std::span<const uint8_t>(*answer).first(answer->size() - kMacSize);
    const MacBytes expected = DesCipher::ForKey(*session_).Mac(body);
    if (!std::equal(expected.begin(), expected.end(), answer->end() - kMacSize)) return SecurityFailure();
    answer->resize(body.size());
  }
  return Reply::HexData(std::move(*answer));
}

}  // namespace sim
