/*
 * Keeps the card's 64 blocks in memory and runs each reader operation against them under the
 * rights of the current login. Login opens a session for one sector and one key type; the block
 * and value operations then check that session and the access bits decoded afresh from the stored
 * trailer, so a changed trailer takes effect at once. Value operations decode the block, compute
 * and end in StoreValue, which also refuses block 0 and locked blocks. PeekBlock and PokeBlock
 * skip the session, the access bits and the locks.
 */
#include "cards/mifare_classic_card.h"

#include <algorithm>
#include <limits>

#include "cards/mifare_access.h"
#include "cards/value_block.h"

namespace sim {

namespace {

constexpr uint8_t kSak1K = 0x08;
constexpr std::array<uint8_t, 2> kAtqa1K = {0x04, 0x00};
constexpr MifareKey kTransportKey = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// Only the first three bytes are access bits; the fourth fills trailer byte 9, which the access
// check does not look at.
constexpr std::array<uint8_t, 4> kTransportAccessBits = {0xFF, 0x07, 0x80, 0x69};
constexpr int kAccessBitsOffset = 6;
constexpr int kKeyBOffset = 10;

std::span<const uint8_t, 3> AccessBitsOf(const Block& trailer) {
  return std::span<const uint8_t, 3>(trailer.data() + kAccessBitsOffset, 3);
}

}  // namespace

MifareClassicCard::MifareClassicCard(std::array<uint8_t, 4> uid) : uid_(uid) {
  Block& manufacturer = memory_[0];
  std::copy(uid.begin(), uid.end(), manufacturer.begin());
  // Check byte over the UID: 01 02 03 04 gives 04.
  manufacturer[4] = uid[0] ^ uid[1] ^ uid[2] ^ uid[3];
  manufacturer[5] = kSak1K;
  manufacturer[6] = kAtqa1K[0];
  manufacturer[7] = kAtqa1K[1];
  for (int sector = 0; sector < kSectors; ++sector) {
    // The last block of each sector: 3 for sector 0, 63 for sector 15.
    Block& trailer = memory_[sector * kBlocksPerSector + kBlocksPerSector - 1];
    std::copy(kTransportKey.begin(), kTransportKey.end(), trailer.begin());
    std::copy(kTransportAccessBits.begin(), kTransportAccessBits.end(), trailer.begin() + kAccessBitsOffset);
    std::copy(kTransportKey.begin(), kTransportKey.end(), trailer.begin() + kKeyBOffset);
  }
}

CardStatus MifareClassicCard::Login(int sector, KeyType type, const MifareKey& key) {
  // The old session ends before anything is checked, so a failed login also leaves the card
  // without one.
  session_.reset();
  if (sector < 0 || sector >= kSectors) return CardStatus::kFailed;
  const Block& trailer = memory_[sector * kBlocksPerSector + kBlocksPerSector - 1];
  const int offset = type == KeyType::kA ? 0 : kKeyBOffset;
  if (!std::equal(key.begin(), key.end(), trailer.begin() + offset)) return CardStatus::kLoginFailed;
  session_ = Session{sector, type};
  return CardStatus::kOk;
}

bool MifareClassicCard::InSession(int block) const {
  // The range test must come first: -1 / 4 is 0 in C++, so a negative block would otherwise pass
  // as part of sector 0.
  return block >= 0 && block < kBlocks && session_ && session_->sector == block / kBlocksPerSector;
}

std::optional<uint8_t> MifareClassicCard::ConditionOf(int block) const {
  // Rounds down to the sector's first block and adds 3: block 5 gives 5 - 1 + 3 = 7. The caller
  // must have checked the range.
  const int trailerBlock = block - block % kBlocksPerSector + kBlocksPerSector - 1;
  const auto conditions = DecodeAccessBits(AccessBitsOf(memory_[trailerBlock]));
  if (!conditions) return std::nullopt;
  return (*conditions)[block % kBlocksPerSector];
}

// Answers for data blocks only; trailers have their own rights table and go through MaskedTrailer
// and WriteTrailer.
bool MifareClassicCard::SessionMay(int block, DataAccess access) const {
  if (!InSession(block) || IsTrailer(block)) return false;
  const auto condition = ConditionOf(block);
  const auto trailerCondition = ConditionOf(block - block % kBlocksPerSector + kBlocksPerSector - 1);
  if (!condition || !trailerCondition) return false;
  // A login with key B succeeds even when the trailer lets key B be read, but such a session gets
  // no right to a data block.
  if (session_->key == KeyType::kB && KeyBIsReadable(*trailerCondition)) return false;
  return DataBlockAllows(*condition, access, session_->key);
}

CardResult<Block> MifareClassicCard::ReadBlock(int block) {
  if (!InSession(block)) return {CardStatus::kFailed};
  // Reading a trailer succeeds in any session of its sector; parts the key may not see come back
  // as zeros.
  if (IsTrailer(block)) return {CardStatus::kOk, MaskedTrailer(block)};
  if (!SessionMay(block, DataAccess::kRead)) return {CardStatus::kFailed};
  return {CardStatus::kOk, memory_[block]};
}

Block MifareClassicCard::MaskedTrailer(int block) const {
  const Block& trailer = memory_[block];
  // Broken access bits count as condition 7, under which both keys can still read the access bits
  // but key B stays hidden.
  const auto condition = ConditionOf(block).value_or(7);
  Block shown{};
  // Key A is not copied under any condition, so bytes 0-5 of the result stay zero.
  if (TrailerAllowsRead(condition, TrailerPart::kAccessBits, session_->key)) {
    std::copy(trailer.begin() + kAccessBitsOffset, trailer.begin() + kKeyBOffset, shown.begin() + kAccessBitsOffset);
  }
  if (TrailerAllowsRead(condition, TrailerPart::kKeyB, session_->key)) {
    std::copy(trailer.begin() + kKeyBOffset, trailer.end(), shown.begin() + kKeyBOffset);
  }
  return shown;
}

CardStatus MifareClassicCard::WriteBlock(int block, const Block& data) {
  if (!InSession(block) || block == 0 || locked_[block]) return CardStatus::kFailed;
  if (IsTrailer(block)) return WriteTrailer(block, data);
  if (!SessionMay(block, DataAccess::kWrite)) return CardStatus::kFailed;
  memory_[block] = data;
  return CardStatus::kOk;
}

// A real card writes the parts of a trailer that its access bits allow and
// locks the sector for good when the new access bits are inconsistent; the
// simulator refuses such access bits instead of destroying the sector.
CardStatus MifareClassicCard::WriteTrailer(int block, const Block& data) {
  if (!DecodeAccessBits(AccessBitsOf(data))) return CardStatus::kFailed;
  // The condition is read once, before any part changes, so all three parts are judged by the old
  // access bits even when this write replaces them.
  const auto condition = ConditionOf(block);
  if (!condition) return CardStatus::kFailed;
  const KeyType key = session_->key;
  Block& trailer = memory_[block];
  bool wrote = false;
  // Each part is written or skipped on its own, and one written part is enough for kOk. Under
  // condition 0 with key A both keys change while the access bits silently stay as they were.
  if (TrailerAllowsWrite(*condition, TrailerPart::kKeyA, key)) {
    std::copy(data.begin(), data.begin() + kAccessBitsOffset, trailer.begin());
    wrote = true;
  }
  if (TrailerAllowsWrite(*condition, TrailerPart::kAccessBits, key)) {
    std::copy(data.begin() + kAccessBitsOffset, data.begin() + kKeyBOffset, trailer.begin() + kAccessBitsOffset);
    wrote = true;
  }
  if (TrailerAllowsWrite(*condition, TrailerPart::kKeyB, key)) {
    std::copy(data.begin() + kKeyBOffset, data.end(), trailer.begin() + kKeyBOffset);
    wrote = true;
  }
  return wrote ? CardStatus::kOk : CardStatus::kFailed;
}

CardStatus MifareClassicCard::LockBlock(int block) {
  if (!InSession(block) || IsTrailer(block)) return CardStatus::kFailed;
  // Nothing in this class clears the flag again.
  locked_[block] = true;
  return CardStatus::kOk;
}

CardResult<int32_t> MifareClassicCard::ReadValue(int block) {
  if (!SessionMay(block, DataAccess::kRead)) return {CardStatus::kFailed};
  const auto value = DecodeValueBlock(memory_[block]);
  if (!value) return {CardStatus::kNotValueBlock};
  return {CardStatus::kOk, *value};
}

CardResult<int32_t> MifareClassicCard::WriteValue(int block, int32_t value) {
  // Needs the plain write right, not the increment right, and works on a block that holds no value
  // yet. The address byte becomes the block's own number.
  if (!SessionMay(block, DataAccess::kWrite)) return {CardStatus::kFailed};
  return StoreValue(block, value, static_cast<uint8_t>(block));
}

// Increment and decrement transfer the result into the same block. The
// result must stay a signed 32-bit value: an overflow fails and leaves the
// block as it was.
CardResult<int32_t> MifareClassicCard::AddToValue(int block, int64_t amount) {
  // The sign picks the right to check, and zero counts as an increment. Under condition 1, -5 is
  // allowed with either key and +5 with neither.
  const DataAccess access = amount >= 0 ? DataAccess::kIncrement : DataAccess::kDecrementTransferRestore;
  if (!SessionMay(block, access)) return {CardStatus::kFailed};
  const auto value = DecodeValueBlock(memory_[block]);
  if (!value) return {CardStatus::kNotValueBlock};
  // The sum is formed in 64 bits so that the range can be tested before narrowing: 2147483647 + 1
  // gives 2147483648 and is refused.
  const int64_t result = *value + amount;
  if (result < std::numeric_limits<int32_t>::min() || result > std::numeric_limits<int32_t>::max()) {
    return {CardStatus::kFailed};
  }
  // Byte 12 is passed on, so the address byte survives the change; WriteValue instead replaces it.
  return StoreValue(block, static_cast<int32_t>(result), memory_[block][12]);
}

// Restore from the source, transfer to the destination; both in the sector
// of the current login.
CardResult<int32_t> MifareClassicCard::CopyValue(int source, int destination) {
  if (!SessionMay(source, DataAccess::kDecrementTransferRestore) ||
      !SessionMay(destination, DataAccess::kDecrementTransferRestore)) {
    return {CardStatus::kFailed};
  }
  const auto value = DecodeValueBlock(memory_[source]);
  if (!value) return {CardStatus::kNotValueBlock};
  // The source's address byte travels with the value. The destination need not have been a value
  // block before.
  return StoreValue(destination, *value, memory_[source][12]);
}

CardResult<int32_t> MifareClassicCard::StoreValue(int block, int32_t value, uint8_t address) {
  // The last gate for the value operations, reached after the rights and the format were checked;
  // a locked block without a valid value therefore reports kNotValueBlock from AddToValue.
  if (block == 0 || locked_[block]) return {CardStatus::kFailed};
  memory_[block] = EncodeValueBlock(value, address);
  return {CardStatus::kOk, value};
}

std::optional<Block> MifareClassicCard::PeekBlock(int block) const {
  if (block < 0 || block >= kBlocks) return std::nullopt;
  return memory_[block];
}

bool MifareClassicCard::PokeBlock(int block, const Block& data) {
  if (block < 0 || block >= kBlocks) return false;
  // A write to block 0 changes the stored bytes only; Uid() keeps answering from uid_.
  memory_[block] = data;
  return true;
}

}  // namespace sim
