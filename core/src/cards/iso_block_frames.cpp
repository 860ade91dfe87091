/*
 * Builds the data of frames that carry a single protocol block or an inventory request. The frame
 * is put together as hexadecimal text and converted to the connection's protocol as the last step.
 */
#include "core/cards/iso_block_frames.h"

#include <charconv>

#include "core/hex/hex_convert.h"

namespace cards {

namespace {

constexpr uint8_t kIsoOption = 0x0F;
constexpr uint8_t kBlockNumberBit = 0x01;
constexpr uint8_t kCidFollowsBit = 0x08;
constexpr std::string_view kInventory = "030A260100";

bool IsReceiveBlock(IsoBlock block) { return block == IsoBlock::kReceiveReady || block == IsoBlock::kReceiveNotReady; }

// The bytes as the connection's protocol carries them.
std::string ForWire(const std::string& hex, bool binaryProtocol) { return EncodeField(hex, binaryProtocol); }

}  // namespace

std::optional<uint8_t> CidOfField(std::string_view cid) {
  // Only an empty field means no CID; "0" is a CID of its own. The text is read as decimal, so
  // "10" gives 0x0A.
  if (cid.empty()) return std::nullopt;
  unsigned value = 0;
  std::from_chars(cid.data(), cid.data() + cid.size(), value);
  return static_cast<uint8_t>(value);
}

uint8_t BlockPcb(IsoBlock block, bool blockNumber, bool withCid) {
  auto pcb = static_cast<uint8_t>(block);
  // The block number is ignored for blocks that are not receive blocks.
  if (blockNumber && IsReceiveBlock(block)) pcb |= kBlockNumberBit;
  if (withCid) pcb |= kCidFollowsBit;
  return pcb;
}

std::string BlockFrameData(IsoBlock block, bool blockNumber, std::string_view cidField, bool binaryProtocol) {
  const std::optional<uint8_t> cid = CidOfField(cidField);
  // The count covers the PCB and the CID but not the option byte, so CID 5 gives 02 0F, the PCB,
  // 05.
  std::string hex = ByteToHex(cid ? 2 : 1) + ByteToHex(kIsoOption) + ByteToHex(BlockPcb(block, blockNumber, cid.has_value()));
  if (cid) hex += ByteToHex(*cid);
  return ForWire(hex, binaryProtocol);
}

std::string InventoryFrameData(bool binaryProtocol) { return ForWire(std::string(kInventory), binaryProtocol); }

}  // namespace cards
