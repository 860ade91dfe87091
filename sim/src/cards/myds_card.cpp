/*
 * Simulates the card's side of a my-d S exchange over an array of pages, with a pending challenge,
 * a session key and a halted flag as its state. BeginAuthentication stores a challenge that
 * FinishAuthentication uses up; success counts the attempt and sets the session key. Command then
 * parses a frame, checks its UID and MAC, lets Run pick the handler, and passes the answer through
 * Sealed, which may add a MAC. Handlers check the page's access byte themselves, while Run has
 * already checked that the page exists.
 */
#include "cards/myds_card.h"

#include <algorithm>
#include <utility>

#include "crypto/session_keys.h"

namespace sim {

namespace {

constexpr uint8_t kReadNeedsMac = 0x01;
constexpr uint8_t kWriteNeedsMac = 0x02;
constexpr uint8_t kNeverRead = 0x40;
constexpr uint8_t kNeverWritten = 0x80;
constexpr size_t kUidSize = 8;
constexpr size_t kHeaderSize = 3;  // command code and page
constexpr int kWriteByteSize = 2;  // address and byte

constexpr uint8_t kRestrictedWrite = 0x00;
constexpr uint8_t kRead = 0x10;
constexpr uint8_t kRestrictedWriteReread = 0x20;
constexpr uint8_t kWrite = 0x30;
constexpr uint8_t kHalt = 0x50;
constexpr uint8_t kWriteByte = 0x90;
constexpr uint8_t kWriteReread = 0xB0;

std::vector<uint8_t> Nak(uint8_t code) { return {code}; }

bool PageExists(int page) { return page >= 0 && page < MydsCard::kPages; }

}  // namespace

// The pages start zeroed, so all but the two key pages are open to reads and writes without a MAC.
MydsCard::MydsCard(std::array<uint8_t, 8> uid, const DesfireKey& key) : uid_(uid), pages_(kPages) {
  for (int half = 0; half < 2; ++half) {
    Page& page = pages_[static_cast<size_t>(kKeyPage + half)];
    std::copy_n(key.begin() + half * kPageSize, kPageSize, page.begin());
    // Gives access byte 42h: the key cannot be read with the read command, and replacing it takes
    // a frame with a MAC.
    page[kPageSize] = kNeverRead | kWriteNeedsMac;
  }
}

void MydsCard::Deselect() {
  pending_.reset();
  session_.reset();
  // The only place that wakes a halted card.
  halted_ = false;
}

DesfireKey MydsCard::KeyIn(int keyPage) const {
  DesfireKey key;
  std::copy_n(pages_[static_cast<size_t>(keyPage)].begin(), kPageSize, key.begin());
  std::copy_n(pages_[static_cast<size_t>(keyPage + 1)].begin(), kPageSize, key.begin() + kPageSize);
  return key;
}

std::optional<CipherBlock> MydsCard::BeginAuthentication(int keyPage, int counterPage) {
  // Both are dropped before the checks, so even a refused attempt ends the running session.
  session_.reset();
  pending_.reset();
  if (halted_ || !PageExists(keyPage) || !PageExists(keyPage + 1) || !PageExists(counterPage)) return std::nullopt;
  const Page& counter = pages_[static_cast<size_t>(counterPage)];
  // An exhausted counter must be caught here, because counting on from FFFFFFFFh would wrap it to
  // zero.
  if (std::all_of(counter.begin(), counter.begin() + 4, [](uint8_t byte) { return byte == 0xFF; })) {
    return std::nullopt;
  }
  const auto rndC = RandomBlock();
  if (!rndC) return std::nullopt;
  // The key is copied, so the second step uses the key the challenge was made with even if a
  // command rewrites the key pages in between.
  pending_ = Pending{KeyIn(keyPage), *rndC, counterPage};
  return DesCipher::ForKey(pending_->key).Encrypt(*rndC);
}

std::optional<CipherBlock> MydsCard::FinishAuthentication(std::span<const uint8_t> cryptogram) {
  // Taking the challenge out first allows one answer per challenge: after a wrong or badly sized
  // cryptogram the reader has to begin again.
  const std::optional<Pending> pending = std::exchange(pending_, std::nullopt);
  if (!pending || cryptogram.size() != 2 * kCipherBlockSize) return std::nullopt;
  const DesCipher cipher = DesCipher::ForKey(pending->key);
  const CipherBlock rndR = cipher.Decrypt(ToBlock(cryptogram.first(kCipherBlockSize)));
  // Proves that the reader knows the key: it must return the card's random block rotated left.
  // Only then does the counter move and a session begin.
  if (cipher.Decrypt(ToBlock(cryptogram.subspan(kCipherBlockSize))) != RotateLeft(pending->rndC)) return std::nullopt;
  CountAuthentication(pending->counterPage);
  session_ = SessionKeyOf(rndR, pending->rndC);
  return cipher.Encrypt(RotateLeft(rndR));
}

// The counter runs up to FFFFFFFFh, most significant byte first; at the end
// the card takes no more authentications.
void MydsCard::CountAuthentication(int counterPage) {
  Page& page = pages_[static_cast<size_t>(counterPage)];
  // The loop header does all the work: it adds one to the last byte and moves left only while a
  // byte wraps to zero. 00 00 00 FF becomes 00 00 01 00.
  for (int at = 3; at >= 0 && ++page[static_cast<size_t>(at)] == 0; --at) {
  }
}

std::optional<std::vector<uint8_t>> MydsCard::Command(std::span<const uint8_t> frame) {
  if (halted_ || frame.empty()) return std::nullopt;
  const uint8_t option = frame[0];
  std::span<const uint8_t> rest = frame.subspan(1);
  // A frame for another UID gets silence, not a NAK, as does one too short to hold the UID.
  if (option & kMydsAddressed) {
    if (rest.size() < kUidSize || !std::equal(uid_.begin(), uid_.end(), rest.begin())) return std::nullopt;
    rest = rest.subspan(kUidSize);
  }
  const bool mac = (option & kMydsWithMac) != 0;
  // Checked before the MAC is cut off, so that the command code and both page bytes are there to
  // be read below.
  if (rest.size() < kHeaderSize + (mac ? kMacSize : 0)) return Nak(kMydsRefused);
  if (mac) {
    // The MAC covers the frame from the option byte on, including the UID if present, so it is
    // taken from frame and not from rest.
    const auto body = frame.first(frame.size() - kMacSize);
    // The session test must stay first, since MacMatches dereferences session_.
    if (!session_ || !MacMatches(body, frame.last(kMacSize))) return Nak(kMydsBadMac);
    rest = rest.first(rest.size() - kMacSize);
  }
  // Page bytes 03 00 give page 0300h.
  const Request request{rest[0], rest[1] << 8 | rest[2], rest.subspan(kHeaderSize), mac};
  return Sealed(Run(request), mac);
}

std::vector<uint8_t> MydsCard::Run(const Request& request) {
  // This one check covers every handler, so a halt command must name an existing page too.
  if (!PageExists(request.page)) return Nak(kMydsRefused);
  // Without a MAC the writes carry the page's new access bytes too.
  const int access = request.mac ? 0 : kAccessSize;
  // The size passed to Write is exact: a restricted write takes 4 bytes with a MAC and 6 without,
  // a full write 8 and 10. With a MAC the access bytes stay as they are.
  switch (request.code) {
    case kRead: return Read(request);
    case kRestrictedWrite: return Write(request, 4 + access, true, false);
    case kRestrictedWriteReread: return Write(request, 4 + access, true, true);
    case kWrite: return Write(request, kPageSize + access, false, false);
    case kWriteReread: return Write(request, kPageSize + access, false, true);
    case kWriteByte: return WriteByte(request);
    case kHalt: return Halt(request);
    default: return Nak(kMydsRefused);
  }
}

std::vector<uint8_t> MydsCard::Read(const Request& request) const {
  const Page& page = pages_[static_cast<size_t>(request.page)];
  const uint8_t access = page[kPageSize];
  if (!request.data.empty() || (access & kNeverRead) || ((access & kReadNeedsMac) && !request.mac)) {
    return Nak(kMydsRefused);
  }
  return {page.begin(), page.end()};
}

// A restricted write only clears bits (a counter counts down, a one-time
// area fills once): bytes 0-3 and the access bytes become old AND new.
std::vector<uint8_t> MydsCard::Write(const Request& request, int dataSize, bool restricted, bool reread) {
  Page& page = pages_[static_cast<size_t>(request.page)];
  const uint8_t access = page[kPageSize];
  if (static_cast<int>(request.data.size()) != dataSize || (access & kNeverWritten) ||
      ((access & kWriteNeedsMac) && !request.mac)) {
    return Nak(kMydsRefused);
  }
  const int dataBytes = restricted ? 4 : kPageSize;
  // The new content is built in a copy and stored in one step once complete.
  Page written = page;
  for (int at = 0; at < dataSize; ++at) {
    // Data past dataBytes lands in the access bytes. In a restricted write of 6 bytes, at = 4 maps
    // to 8 + 4 - 4 = 8 and at = 5 to 9, so page bytes 4-7 stay untouched.
    const size_t target = static_cast<size_t>(at < dataBytes ? at : kPageSize + at - dataBytes);
    const uint8_t value = request.data[static_cast<size_t>(at)];
    // For example, old 0Fh AND new 3Ch leaves 0Ch.
    written[target] = restricted ? static_cast<uint8_t>(written[target] & value) : value;
  }
  page = written;
  if (!reread) return {kMydsAck};
  return {page.begin(), page.end()};
}

std::vector<uint8_t> MydsCard::WriteByte(const Request& request) {
  Page& page = pages_[static_cast<size_t>(request.page)];
  const uint8_t access = page[kPageSize];
  // The address must be below 8, so this command cannot reach the access bytes.
  if (request.data.size() != kWriteByteSize || request.data[0] >= kPageSize || (access & kNeverWritten) ||
      ((access & kWriteNeedsMac) && !request.mac)) {
    return Nak(kMydsRefused);
  }
  page[request.data[0]] = request.data[1];
  return {kMydsAck};
}

std::vector<uint8_t> MydsCard::Halt(const Request& request) {
  if (request.data.size() != 1 || request.data[0] != 0x00) return Nak(kMydsRefused);
  halted_ = true;
  session_.reset();
  return {kMydsAck};
}

// Answers to a frame with a MAC carry the MAC of the answer under the
// session key; a NAK carries none.
std::vector<uint8_t> MydsCard::Sealed(std::vector<uint8_t> answer, bool mac) const {
  // A one-byte answer other than 00h is a NAK; page answers have ten bytes and cannot be mistaken
  // for one.
  const bool nak = answer.size() == 1 && answer[0] != kMydsAck;
  if (!mac || !session_ || nak) return answer;
  const MacBytes seal = DesCipher::ForKey(*session_).Mac(answer);
  answer.insert(answer.end(), seal.begin(), seal.end());
  return answer;
}

bool MydsCard::MacMatches(std::span<const uint8_t> body, std::span<const uint8_t> mac) const {
  const MacBytes expected = DesCipher::ForKey(*session_).Mac(body);
  return std::equal(expected.begin(), expected.end(), mac.begin(), mac.end());
}

std::optional<Block> MydsCard::PeekBlock(int page) const {
  if (!PageExists(page)) return std::nullopt;
  Block block{};
  std::copy(pages_[static_cast<size_t>(page)].begin(), pages_[static_cast<size_t>(page)].end(), block.begin());
  return block;
}

bool MydsCard::PokeBlock(int page, const Block& data) {
  if (!PageExists(page)) return false;
  // Copies data and access bytes and ignores the last six; the page's access rules are not
  // consulted, so key pages can be set too.
  std::copy_n(data.begin(), kPageSize + kAccessSize, pages_[static_cast<size_t>(page)].begin());
  return true;
}

}  // namespace sim
