// A Mifare Classic 1K card: 16 sectors of 4 blocks, each sector closed by a
// trailer with key A, access bits and key B. Block operations need a login
// to the block's sector and are checked against the sector's access bits.
#pragma once

#include <array>
#include <optional>

#include "cards/card.h"
#include "cards/mifare_access.h"

namespace sim {

class MifareClassicCard : public Card {
 public:
  static constexpr int kSectors = 16;
  static constexpr int kBlocksPerSector = 4;
  static constexpr int kBlocks = kSectors * kBlocksPerSector;

  // A card in transport configuration: every key FFFFFFFFFFFF, access bits
  // FF 07 80, data blocks empty. The UID has 4 bytes.
  explicit MifareClassicCard(std::array<uint8_t, 4> uid);

  std::string_view Type() const override { return "mifare1k"; }
  std::vector<uint8_t> Uid() const override { return {uid_.begin(), uid_.end()}; }
  void Deselect() override { session_.reset(); }

  CardStatus Login(int sector, KeyType type, const MifareKey& key) override;
  CardResult<Block> ReadBlock(int block) override;
  CardStatus WriteBlock(int block, const Block& data) override;
  CardStatus LockBlock(int block) override;

  CardResult<int32_t> ReadValue(int block) override;
  CardResult<int32_t> WriteValue(int block, int32_t value) override;
  CardResult<int32_t> AddToValue(int block, int64_t amount) override;
  CardResult<int32_t> CopyValue(int source, int destination) override;

  int BlockCount() const override { return kBlocks; }
  std::optional<Block> PeekBlock(int block) const override;
  bool PokeBlock(int block, const Block& data) override;

 private:
  struct Session {
    int sector;
    KeyType key;
  };

  static bool IsTrailer(int block) { return block % kBlocksPerSector == kBlocksPerSector - 1; }
  bool InSession(int block) const;
  // The access condition of a block, empty when its trailer's bits are broken.
  std::optional<uint8_t> ConditionOf(int block) const;
  bool SessionMay(int block, DataAccess access) const;
  Block MaskedTrailer(int block) const;
  CardStatus WriteTrailer(int block, const Block& data);
  CardResult<int32_t> StoreValue(int block, int32_t value, uint8_t address);

  std::array<uint8_t, 4> uid_;
  std::array<Block, kBlocks> memory_{};
  std::array<bool, kBlocks> locked_{};
  std::optional<Session> session_;
};

}  // namespace sim
