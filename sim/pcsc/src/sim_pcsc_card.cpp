#include "sim_pcsc_card.h"

#include <array>
#include <string>

namespace simpcsc {
namespace {

struct KindName {
  std::string_view name;
  CardKind kind;
};

constexpr std::array<KindName, 6> kKindNames = {{
    {"t1", CardKind::kT1},
    {"t0", CardKind::kT0},
    {"inverse", CardKind::kInverse},
    {"files", CardKind::kFiles},
    {"empty", CardKind::kEmpty},
    {"oversized", CardKind::kOversized},
}};

// Answers to reset. The T=1 cards announce T=1 in TD1 and carry the check
// character TCK; the T=0 and inverse-convention cards have none.
const std::vector<uint8_t> kAtrT1 = {0x3B, 0x88, 0x01, 'T', 'W', 'S', 'I', 'M', '-', 'T', '1', 0x00};
const std::vector<uint8_t> kAtrT0 = {0x3B, 0x02, 0x14, 0x50};
const std::vector<uint8_t> kAtrInverse = {0x3F, 0x65, 0x25, 0x00, 0x2C, 0x09, 0x69, 0x90, 0x00};
const std::vector<uint8_t> kAtrFiles = {0x3B, 0x8F, 0x80, 0x01, 0x80, 0x4F, 0x0C, 0xA0, 0x00, 0x00,
                                        0x03, 0x06, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x6A};

// The file system of the storage card: two elementary files selected by
// their two-byte identifier and read with READ BINARY.
struct CardFile {
  uint16_t id;
  std::string_view content;
};
constexpr std::array<CardFile, 2> kFiles = {{
    {0x2F00, "Tagwright simulated card"},
    {0x1001, "0123456789ABCDEF"},
}};

constexpr std::array<uint8_t, 4> kUid = {0x04, 0xA1, 0xB2, 0xC3};
// Longer than the 256 data bytes of a short response.
constexpr size_t kOversizedLength = 300;

std::vector<uint8_t> Status(uint8_t sw1, uint8_t sw2) { return {sw1, sw2}; }

std::vector<uint8_t> WithTck(std::vector<uint8_t> atr) {
  uint8_t tck = 0;
  for (size_t i = 1; i + 1 < atr.size(); ++i) tck ^= atr[i];
  atr.back() = tck;
  return atr;
}

bool IsGetUid(const std::vector<uint8_t>& apdu) {
  return apdu.size() >= 4 && apdu[0] == 0xFF && apdu[1] == 0xCA && apdu[2] == 0x00 && apdu[3] == 0x00;
}

}  // namespace

std::optional<CardKind> CardKindByName(std::string_view name) {
  for (const KindName& entry : kKindNames) {
    if (entry.name == name) return entry.kind;
  }
  return std::nullopt;
}

std::vector<uint8_t> SimPcscCard::Atr() const {
  switch (m_kind) {
    case CardKind::kT0:
      return kAtrT0;
    case CardKind::kInverse:
      return kAtrInverse;
    case CardKind::kFiles:
      return kAtrFiles;
    default:
      return WithTck(kAtrT1);
  }
}

std::vector<uint8_t> SimPcscCard::Answer(const std::vector<uint8_t>& apdu) {
  if (m_kind == CardKind::kEmpty) return {};
  if (m_kind == CardKind::kOversized) {
    std::vector<uint8_t> answer(kOversizedLength, 0xA5);
    answer.insert(answer.end(), {0x90, 0x00});
    return answer;
  }
  if (IsGetUid(apdu)) {
    std::vector<uint8_t> answer(kUid.begin(), kUid.end());
    answer.insert(answer.end(), {0x90, 0x00});
    return answer;
  }
  if (m_kind == CardKind::kFiles) return AnswerFileCommand(apdu);
  return Status(0x6D, 0x00);
}

// SELECT (00 A4 00 00 02 id) and READ BINARY (00 B0 offset Le) on the two
// files; every other instruction is unknown to the card.
std::vector<uint8_t> SimPcscCard::AnswerFileCommand(const std::vector<uint8_t>& apdu) {
  if (apdu.size() < 4 || apdu[0] != 0x00) return Status(0x6D, 0x00);
  if (apdu[1] == 0xA4) {
    if (apdu.size() < 7 || apdu[4] != 2) return Status(0x67, 0x00);
    const uint16_t id = static_cast<uint16_t>(apdu[5] << 8 | apdu[6]);
    for (size_t i = 0; i < kFiles.size(); ++i) {
      if (kFiles[i].id == id) {
        m_selectedFile = static_cast<int>(i);
        return Status(0x90, 0x00);
      }
    }
    return Status(0x6A, 0x82);
  }
  if (apdu[1] == 0xB0) {
    if (m_selectedFile < 0) return Status(0x69, 0x86);
    const std::string_view content = kFiles[static_cast<size_t>(m_selectedFile)].content;
    const size_t offset = static_cast<size_t>(apdu[2] << 8 | apdu[3]);
    if (offset > content.size()) return Status(0x6B, 0x00);
    size_t length = content.size() - offset;
    if (apdu.size() >= 5 && apdu[4] != 0) length = std::min<size_t>(length, apdu[4]);
    std::vector<uint8_t> answer(content.begin() + static_cast<long>(offset),
                                content.begin() + static_cast<long>(offset + length));
    answer.insert(answer.end(), {0x90, 0x00});
    return answer;
  }
  return Status(0x6D, 0x00);
}

}  // namespace simpcsc
