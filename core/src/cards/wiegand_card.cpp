/*
 * Converts the header, user settings and admin settings of a configuration card to and from their
 * 16-byte style block layouts, using one set of offsets for both directions. Encoding fills a
 * zeroed block, so bytes without a field stay zero. Decoding is lenient: apart from a header that
 * is too short or lacks the signature, a bad value adds a warning and is replaced or kept, so the
 * caller gets settings together with their warnings.
 */
#include "core/cards/wiegand_card.h"

#include <algorithm>

#include "core/cards/iso13239_crc.h"

namespace cards::wiegand {

namespace {

constexpr uint8_t kSignature = 0xA5;
constexpr int kSignatureLength = 3;
constexpr int kFlagsOffset = 3;
constexpr int kVersionOffset = 4;
constexpr int kBlocksPerSector = 4;

// Command codes of the flags' high nibble, by operation.
struct OperationCode {
  Operation operation;
  uint8_t code;
};
// Searched in both directions, by OperationOf when decoding and by CodeOf when encoding, so each
// code and each operation may appear only once.
constexpr std::array<OperationCode, 3> kOperationCodes = {{
    {Operation::kGetVersion, 0x00},
    {Operation::kResetToDefault, 0x40},
    {Operation::kUpdateSettings, 0x10},
}};
constexpr uint8_t kUserPresent = 0x01;
constexpr uint8_t kAdminPresent = 0x04;

// Beep byte by list entry.
constexpr std::array<uint8_t, 3> kBeepCodes = {0x01, 0x00, 0x10};

// Offsets shared by both settings blocks.
constexpr int kKeyOffset = 0;
constexpr int kCrcOffset = 6;
constexpr int kKeyTypeOffset = 8;
constexpr int kSectorOffset = 9;
// Offsets of the user settings block only.
constexpr int kBlockOffset = 10;
constexpr int kBitsOffset = 11;
constexpr int kStartOffset = 12;
constexpr int kBeepOffset = 13;
constexpr int kModeOffset = 14;

constexpr int kMaxBitsAndStart = 128;

const char* const kIllegalCommand = "Warning: Illegal command code found!";
const char* const kWrongCrc = "Warning: Wrong CRC detected!";
const char* const kWrongUserKeyType = "Warning: Wrong User Key type!";
const char* const kWrongAdminKeyType = "Warning: Wrong Administration Key type!";
const char* const kBitsAndStartTooLarge = "Warning: Bits and Startpos are > 128!";
const char* const kWrongBeep = "Warning: Wrong Beep value!";
const char* const kWrongMode = "Warning: Wrong Mode value!";

uint8_t KeyTypeCode(KeyType type) { return type == KeyType::kA ? 0x01 : 0x02; }

// Key, its CRC and the key type: the common start of both settings blocks.
void PutKey(Block& block, const Key& key, KeyType type) {
  std::copy(key.begin(), key.end(), block.begin() + kKeyOffset);
  const auto crc = Iso13239CrcBytes(key);
  block[kCrcOffset] = crc[0];
  block[kCrcOffset + 1] = crc[1];
  block[kKeyTypeOffset] = KeyTypeCode(type);
}

// Reads key and key type; warns when the stored CRC differs from the key's
// in both bytes, and reads an unknown key type as A.
void TakeKey(const Block& block, Key& key, KeyType& type, const char* keyTypeWarning,
             std::vector<std::string>& warnings) {
  // The key is copied out first because the CRC is calculated from it and then compared with the
  // stored bytes.
  std::copy_n(block.begin() + kKeyOffset, key.size(), key.begin());
  const auto crc = Iso13239CrcBytes(key);
  if (crc[0] != block[kCrcOffset] && crc[1] != block[kCrcOffset + 1]) warnings.emplace_back(kWrongCrc);
  switch (block[kKeyTypeOffset]) {
    case 0x02:
      type = KeyType::kB;
      break;
    case 0x01:
      type = KeyType::kA;
      break;
    default:
      warnings.emplace_back(keyTypeWarning);
      type = KeyType::kA;
  }
}

std::optional<Operation> OperationOf(uint8_t code) {
  for (const OperationCode& entry : kOperationCodes) {
    if (entry.code == code) return entry.operation;
  }
  return std::nullopt;
}

uint8_t CodeOf(Operation operation) {
  for (const OperationCode& entry : kOperationCodes) {
    if (entry.operation == operation) return entry.code;
  }
  // Zero is also the code of kGetVersion, so an operation missing from the table would be written
  // as a version request.
  return 0;
}

}  // namespace

// Counts four blocks for each sector, so sector 3 starts at block 12.
int FirstBlock(int loginSector) { return kBlocksPerSector * loginSector; }

Block EncodeHeader(const Header& header) {
  Block block{};
  std::fill_n(block.begin(), kSignatureLength, kSignature);
  uint8_t flags = CodeOf(header.operation);
  // A version request must keep the whole byte zero, because DecodeHeader recognises it by that.
  // Otherwise the low nibble tells which settings blocks follow: an update with both gives 0x10 |
  // 0x01 | 0x04 = 0x15.
  if (flags != 0) {
    if (header.user) flags |= kUserPresent;
    if (header.admin) flags |= kAdminPresent;
  }
  block[kFlagsOffset] = flags;
  block[kVersionOffset] = header.version;
  return block;
}

Block EncodeUser(const UserSettings& settings) {
  Block block{};
  PutKey(block, settings.key, settings.keyType);
  block[kSectorOffset] = settings.sector;
  block[kBlockOffset] = settings.block;
  block[kBitsOffset] = settings.bits;
  block[kStartOffset] = settings.start;
  // The numeric value of Beep is the index into kBeepCodes; DecodeUser turns the found position
  // back into a Beep.
  block[kBeepOffset] = kBeepCodes[static_cast<size_t>(settings.beep)];
  block[kModeOffset] = settings.mode;
  return block;
}

Block EncodeAdmin(const AdminSettings& settings) {
  Block block{};
  PutKey(block, settings.key, settings.keyType);
  block[kSectorOffset] = settings.sector;
  return block;
}

std::optional<Decoded<Header>> DecodeHeader(std::span<const uint8_t> bytes) {
  // Makes sure the signature, flags and version bytes can all be read below.
  if (bytes.size() <= kVersionOffset) return std::nullopt;
  if (!std::all_of(bytes.begin(), bytes.begin() + kSignatureLength, [](uint8_t b) { return b == kSignature; })) {
    return std::nullopt;
  }
  Decoded<Header> decoded;
  decoded.value.version = bytes[kVersionOffset];
  const uint8_t flags = bytes[kFlagsOffset];
  if (flags == 0) {
    decoded.value.operation = Operation::kGetVersion;
    return decoded;
  }
  // A zero high nibble with a nonzero low nibble is not a version request: 0x05 warns and is read
  // as an update with both blocks. Unknown high nibbles are treated the same way.
  const std::optional<Operation> operation = OperationOf(flags & 0xF0);
  if (!operation || *operation == Operation::kGetVersion) decoded.warnings.emplace_back(kIllegalCommand);
  decoded.value.operation =
      operation && *operation != Operation::kGetVersion ? *operation : Operation::kUpdateSettings;
  // No block at all is what this program writes for a command without
  // settings; only other combinations are illegal.
  uint8_t blocks = flags & 0x0F;
  if (blocks != 0 && blocks != kUserPresent && blocks != kAdminPresent && blocks != (kUserPresent | kAdminPresent)) {
    decoded.warnings.emplace_back(kIllegalCommand);
    // An unclear combination is read as both blocks present: 0x17 has the low nibble 7, which
    // warns and becomes 5.
    blocks = kUserPresent | kAdminPresent;
  }
  decoded.value.user = (blocks & kUserPresent) != 0;
  decoded.value.admin = (blocks & kAdminPresent) != 0;
  return decoded;
}

Decoded<UserSettings> DecodeUser(const Block& block, bool withMode) {
  Decoded<UserSettings> decoded;
  UserSettings& settings = decoded.value;
  TakeKey(block, settings.key, settings.keyType, kWrongUserKeyType, decoded.warnings);
  settings.sector = block[kSectorOffset];
  settings.block = block[kBlockOffset];
  settings.bits = block[kBitsOffset];
  settings.start = block[kStartOffset];
  // The sum is formed as int, so it cannot wrap at 256: 200 + 100 is seen as 300. Exactly 128 is
  // still accepted, and values above it are kept despite the warning.
  if (settings.bits + settings.start > kMaxBitsAndStart) decoded.warnings.emplace_back(kBitsAndStartTooLarge);
  const auto beep = std::find(kBeepCodes.begin(), kBeepCodes.end(), block[kBeepOffset]);
  if (beep == kBeepCodes.end()) decoded.warnings.emplace_back(kWrongBeep);
  settings.beep = beep == kBeepCodes.end() ? Beep::kOff : static_cast<Beep>(beep - kBeepCodes.begin());
  // Without withMode the mode byte is neither read nor checked, and the mode keeps its initial
  // value.
  if (withMode) {
    const uint8_t mode = block[kModeOffset];
    if (mode >= kModeCount) decoded.warnings.emplace_back(kWrongMode);
    settings.mode = mode < kModeCount ? mode : 0;
  }
  return decoded;
}

Decoded<AdminSettings> DecodeAdmin(const Block& block) {
  Decoded<AdminSettings> decoded;
  TakeKey(block, decoded.value.key, decoded.value.keyType, kWrongAdminKeyType, decoded.warnings);
  decoded.value.sector = block[kSectorOffset];
  return decoded;
}

}  // namespace cards::wiegand
