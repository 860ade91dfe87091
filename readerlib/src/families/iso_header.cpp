/*
 * Rewrites the data of an ISO command into the form sent to the reader: a count byte, an option
 * byte and then the card bytes. Commands with fixed content are looked up first and discard the
 * caller's data; the others are built by catalogue number. CardData reads the input and
 * IsoFrameBuilder writes the output, both in the form of the connection, so the rules themselves
 * are mostly written once for binary and ASCII.
 */
#include "readerlib/internal/iso_header.h"

#include "reader/hex_text.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace readerlib {

namespace {

constexpr uint8_t kOption = 0x0F;

// Commands whose data the header replaces with fixed card bytes.
struct FixedFrame {
  int number;
  std::array<uint8_t, 9> bytes;
  // The number of bytes in use; the rest of the array is zero filler that must not be sent, while
  // zeros inside this size belong to the frame.
  size_t size;
};

constexpr std::array kFixedFrames{
    FixedFrame{36, {0x01, 0xE3, 0x26}, 3},              // iso reqa
    FixedFrame{37, {0x03, 0x0F, 0x05, 0x00, 0x00}, 5},  // iso reqb
    FixedFrame{38, {0x01, 0xE3, 0x52}, 3},              // iso wupa
    FixedFrame{39, {0x03, 0x0F, 0x05, 0x00, 0x08}, 5},  // iso wupb
};
constexpr FixedFrame kHltaPolyvantGemel{42, {0x00, 0x02, 0x00, 0x0F, 0x00, 0x63, 0x63, 0x50, 0x00}, 9};
constexpr FixedFrame kHltaCardis{42, {0x02, 0x0F, 0x50, 0x00}, 4};

// Number 42 is the one fixed frame that depends on the dialect, so it is settled before the common
// table is searched. A null result means that the header has to be built from the caller's data.
const FixedFrame* FindFixedFrame(int number, IsoDialect dialect) {
  if (number == kHltaCardis.number) return dialect == IsoDialect::kCardis ? &kHltaCardis : &kHltaPolyvantGemel;
  for (const FixedFrame& frame : kFixedFrames) {
    if (frame.number == number) return &frame;
  }
  return nullptr;
}

// Valid for 46 to 48 only, as the number indexes the array directly: 46 gives 0x93 and 48 gives
// 0x97.
uint8_t SelectCode(int number) {
  constexpr uint8_t kCascade[] = {0x93, 0x95, 0x97};
  return kCascade[number - 46];
}

uint8_t RatsBase(IsoDialect dialect) { return dialect == IsoDialect::kCardis ? 0x20 : 0x80; }

// The caller's data as seen by the header rules: the card bytes, or in the
// ASCII protocol the hex text with its byte count and first pair.
struct CardData {
  std::vector<uint8_t> raw;  // bytes (binary) or text characters (ASCII)
  bool ascii;
  size_t count() const { return ascii ? raw.size() / 2 : raw.size(); }
  uint8_t first() const {
    if (ascii) return HexPairToByte({reinterpret_cast<const char*>(raw.data()), raw.size()});
    return raw.empty() ? 0 : raw[0];
  }
  // The same value looks different in each form: one byte 0x70 in binary, the two characters 7 and
  // 0 in ASCII.
  bool firstIsCollisionLevel() const {
    if (ascii) return raw.size() >= 2 && raw[0] == '7' && raw[1] == '0';
    return !raw.empty() && raw[0] == 0x70;
  }
};

// Accumulates the translated data in the connection's form.
class IsoFrameBuilder {
 public:
  explicit IsoFrameBuilder(bool ascii) : ascii_(ascii) {}
  IsoFrameBuilder& Byte(uint8_t value) {
    if (ascii_) {
      std::string hex;
      AppendHexByte(hex, value);
      out_.insert(out_.end(), hex.begin(), hex.end());
    } else {
      out_.push_back(value);
    }
    return *this;
  }
  // The bytes are copied as they are, because the caller's data already has the connection's form.
  // Positions count elements, so one card byte takes two of them in ASCII. A start beyond the end
  // adds nothing.
  IsoFrameBuilder& Raw(const std::vector<uint8_t>& raw, size_t from = 0, size_t length = std::string::npos) {
    if (from < raw.size()) {
      const size_t end = length == std::string::npos ? raw.size() : std::min(raw.size(), from + length);
      out_.insert(out_.end(), raw.begin() + static_cast<long>(from), raw.begin() + static_cast<long>(end));
    }
    return *this;
  }
  std::vector<uint8_t> Take() { return std::move(out_); }

 private:
  bool ascii_;
  std::vector<uint8_t> out_;
};

// In binary, the single byte 13 gives 02 0F D3 01, and the pair 13 11 gives 03 0F D3 11 01. In
// ASCII the second value is copied as its two characters, from position 2.
std::vector<uint8_t> BuildPps(const CardData& card, IsoFrameBuilder& frame) {
  const uint8_t speed = 0xD0 | (card.first() & 0x0F);
  if (card.count() < 2) return frame.Byte(0x02).Byte(kOption).Byte(speed).Byte(0x01).Take();
  frame.Byte(0x03).Byte(kOption).Byte(speed).Byte(0x11);
  if (card.ascii) return frame.Raw(card.raw, 2, 2).Take();
  return frame.Byte(card.raw[1] & 0x0F).Take();
}

}  // namespace

void ApplyIsoHeader(int number, IsoDialect dialect, bool ascii, std::vector<uint8_t>& data) {
  IsoFrameBuilder frame(ascii);
  if (const FixedFrame* fixed = FindFixedFrame(number, dialect)) {
    for (size_t i = 0; i < fixed->size; ++i) frame.Byte(fixed->bytes[i]);
    data = frame.Take();
    return;
  }
  // CardData holds its own copy, so data can be overwritten below while the card bytes are still
  // being read.
  const CardData card{data, ascii};
  const auto count = static_cast<uint8_t>(card.count());
  switch (number) {
    case 40:  // iso apdu
      data = frame.Byte(count).Byte(kOption).Raw(card.raw).Take();
      return;
    case 41:  // iso attrib
      data = frame.Byte(static_cast<uint8_t>(count + 1)).Byte(kOption).Byte(0x1D).Raw(card.raw).Take();
      return;
    case 43:  // iso hltb
      data = frame.Byte(0x05).Byte(kOption).Byte(0x50).Raw(card.raw).Take();
      return;
    case 44: {  // iso rats
      // With binary input 05 the last byte becomes 0x25 for Cardis and 0x85 for the other dialect.
      const uint8_t parameter = ascii ? card.first() : static_cast<uint8_t>(card.first() & 0x0F);
      data = frame.Byte(0x02).Byte(kOption).Byte(0xE0).Byte(RatsBase(dialect) | parameter).Take();
      return;
    }
    case 45:  // iso pps
      data = BuildPps(card, frame);
      return;
    case 46:
    case 47:
    case 48: {  // iso sel1, sel2, sel3
      // The count includes the select code: binary 20 gives 02 03 93 20 for sel1, while 70 with
      // five more bytes starts 07 0F 93 70.
      const uint8_t option = card.firstIsCollisionLevel() ? kOption : 0x03;
      data = frame.Byte(static_cast<uint8_t>(count + 1)).Byte(option).Byte(SelectCode(number)).Raw(card.raw).Take();
      return;
    }
    default:  // iso slotmarker
      data = frame.Byte(0x01).Byte(kOption).Raw(card.raw).Take();
      return;
  }
}

}  // namespace readerlib
