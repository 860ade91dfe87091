// The ISO 14443-4 R- and S-blocks and the ISO 15693 inventory request that
// the ISO commands page sends with the reader's "transfer data" command:
// a count of bytes, the option byte, then the bytes for the card.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cards {

enum class IsoBlock : uint8_t {
  kReceiveReady = 0xA2,     // R(ACK)
  kReceiveNotReady = 0xB2,  // R(NACK)
  kDeselect = 0xC2,         // S(DESELECT)
  kWaitingTime = 0xF2,      // S(WTX)
};

// The CID field read as a decimal number: the digits up to the first
// non-digit ("0A" gives 0). Empty field: no CID.
std::optional<uint8_t> CidOfField(std::string_view cid);

// The PCB of a block: the block number (bit 0) only for R-blocks, the CID
// bit (08h) when a CID follows.
uint8_t BlockPcb(IsoBlock block, bool blockNumber, bool withCid);

// The data of "transfer data" for a block: 01 0F PCB, or 02 0F PCB CID.
// ASCII protocol: the bytes as upper-case hexadecimal text.
std::string BlockFrameData(IsoBlock block, bool blockNumber, std::string_view cidField, bool binaryProtocol);

// The ISO 15693 inventory request for "transfer data": three request bytes,
// option 0Ah, flags 26h, command 01h (Inventory), mask length 0.
std::string InventoryFrameData(bool binaryProtocol);

}  // namespace cards
