/*
 * Builds replies and turns them into wire bytes. The kind set at construction decides both the
 * ASCII form and the status byte, while the bytes themselves are the same for both protocols.
 */
#include "reader/reply.h"

#include <array>
#include <cctype>
#include <span>

#include "hex_text.h"
#include "readerlib/binary_frame.h"

namespace sim {

namespace {

constexpr uint8_t kHostAddress = 0x00;

struct KindStatus {
  Reply::Kind kind;
  uint8_t status;
};

// Bit 0 marks an error and bits 1-2 hold the mode: text is mode 2, so 04h; an error is mode 1 plus
// bit 0, so 03h.
constexpr std::array<KindStatus, 4> kStatusOfKind = {{
    {Reply::Kind::kHexData, 0x00},
    {Reply::Kind::kText, 0x04},
    {Reply::Kind::kLetter, 0x02},
    {Reply::Kind::kError, 0x03},
}};

}  // namespace

// The letter becomes the first byte, which AsciiText relies on when it splits the two.
Reply Reply::Letter(char letter, std::vector<uint8_t> data) {
  data.insert(data.begin(), static_cast<uint8_t>(letter));
  return {Kind::kLetter, std::move(data)};
}

Reply Reply::EchoOf(std::string_view commandText) {
  Reply reply{Kind::kText, {commandText.begin(), commandText.end()}};
  // The bytes are already unsigned here, as toupper requires.
  for (uint8_t& c : reply.bytes) c = static_cast<uint8_t>(std::toupper(c));
  return reply;
}

uint8_t Reply::StatusByte() const {
  for (const KindStatus& entry : kStatusOfKind) {
    if (entry.kind == kind) return entry.status;
  }
  return 0;
}

std::string Reply::AsciiText() const {
  switch (kind) {
    case Kind::kHexData:
      return HexString(bytes);
    case Kind::kLetter:
      // 'X' with 01h and 03h becomes "X0103".
      return static_cast<char>(bytes.front()) + HexString(std::span(bytes).subspan(1));
    case Kind::kText:
    case Kind::kError:
      break;
  }
  return {bytes.begin(), bytes.end()};
}

std::vector<uint8_t> Reply::Encode(bool binary, bool withStatusByte) const {
  // The status byte has no place in ASCII, so withStatusByte is ignored here.
  if (!binary) {
    std::string line = AsciiText() + "\r\n";
    return {line.begin(), line.end()};
  }
  std::vector<uint8_t> payload;
  if (withStatusByte) payload.push_back(StatusByte());
  payload.insert(payload.end(), bytes.begin(), bytes.end());
  return EncodeBinaryFrame(kHostAddress, payload);
}

}  // namespace sim
