// A card in a simulated reader's field.
//
// The reader talks to its card through this interface only. Mifare-style
// memory cards implement the sector login and block operations; a card that
// speaks ISO 14443-4 implements Transparent, which receives the data bytes
// of the reader's "t" command exactly as the host sent them (count, option,
// card bytes) and returns the bytes the reader answers with. Every
// operation a card does not offer reports kNotSupported or no answer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace sim {

class MydsCard;

inline constexpr int kBlockSize = 16;
using Block = std::array<uint8_t, kBlockSize>;
using MifareKey = std::array<uint8_t, 6>;

enum class KeyType : uint8_t { kA, kB };

enum class CardStatus : uint8_t {
  kOk,
  kFailed,         // access denied, not logged in, out of range, locked
  kLoginFailed,    // wrong key
  kNotValueBlock,  // the block does not hold a value in value-block format
  kNotSupported,   // the card has no such operation
};

template <typename T>
struct CardResult {
  CardStatus status = CardStatus::kNotSupported;
  T value{};
};

class Card {
 public:
  virtual ~Card() = default;

  virtual std::string_view Type() const = 0;
  virtual std::vector<uint8_t> Uid() const = 0;

  // The card was selected anew, or the field went off: every session ends.
  virtual void Deselect() {}

  virtual CardStatus Login(int /*sector*/, KeyType /*type*/, const MifareKey& /*key*/) {
    return CardStatus::kNotSupported;
  }
  virtual CardResult<Block> ReadBlock(int /*block*/) { return {}; }
  virtual CardStatus WriteBlock(int /*block*/, const Block& /*data*/) { return CardStatus::kNotSupported; }
  virtual CardStatus LockBlock(int /*block*/) { return CardStatus::kNotSupported; }

  // Value blocks: a signed 32-bit value with inverted copies and address bytes.
  virtual CardResult<int32_t> ReadValue(int /*block*/) { return {}; }
  virtual CardResult<int32_t> WriteValue(int /*block*/, int32_t /*value*/) { return {}; }
  virtual CardResult<int32_t> AddToValue(int /*block*/, int64_t /*amount*/) { return {}; }
  virtual CardResult<int32_t> CopyValue(int /*source*/, int /*destination*/) { return {}; }

  // ISO 14443-4 exchange through the reader's "t" command; empty: no answer.
  virtual std::optional<std::vector<uint8_t>> Transparent(std::span<const uint8_t> /*data*/) {
    return std::nullopt;
  }

  // A block as the card's own read command gives it, and a write of its
  // first bytes (the rest of the block keeps its contents). Cards with
  // 16-byte blocks answer these through ReadBlock and WriteBlock.
  virtual CardResult<std::vector<uint8_t>> ReadData(int block);
  virtual CardStatus WriteData(int block, std::span<const uint8_t> bytes);

  // The my-d S side of the card, reached by the reader's "as" and "z";
  // null for cards of other kinds.
  virtual MydsCard* MyDs() { return nullptr; }

  // The card's memory without access checks, for the control channel.
  virtual int BlockCount() const { return 0; }
  virtual std::optional<Block> PeekBlock(int /*block*/) const { return std::nullopt; }
  virtual bool PokeBlock(int /*block*/, const Block& /*data*/) { return false; }
};

}  // namespace sim
