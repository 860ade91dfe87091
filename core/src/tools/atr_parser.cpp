/*
 * Decodes the answer to reset of a smart card, given as hex text, into display lines that each
 * carry a kind. ParseAtr converts the text, adds the headings and the echo, and lets AtrDecoder
 * walk the bytes once: TS, T0, the groups of interface bytes, the historical bytes and, if
 * expected, TCK. The decoder's members carry what earlier bytes say about later ones, so its
 * methods must run in the order of the data. Missing bytes end the walk with an error line, while
 * a wrong TS or TCK is only reported.
 */
#include "core/tools/atr_parser.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <utility>

#include "core/hex/hex_convert.h"

namespace atr {

namespace {

// ISO/IEC 7816-3: clock rate conversion factor Fi with its maximum clock
// frequency, and baud rate adjustment factor Di, by their nibbles.
constexpr std::array<const char*, 16> kFiTexts = {
    "372, fmax = 4MHz",  "372, fmax = 5MHz",   "558, fmax = 6MHz",   "744, fmax = 8MHz",
    "1116, fmax = 12MHz", "1488, fmax = 16MHz", "1860, fmax = 20MHz", "RFU",
    "RFU",                "512, fmax = 5MHz",   "768, fmax = 7,5MHz", "1024, fmax = 10MHz",
    "1536, fmax = 15MHz", "2048, fmax = 20MHz", "RFU",                "RFU"};
// Indexed by the low nibble of TA(1). The factors do not simply double to the end: nibble 7 stands
// for 64, but nibble 8 for 12.
constexpr std::array<const char*, 16> kDiTexts = {"RFU", "1",   "2",   "4",   "8",   "16",  "32",  "64",
                                                  "12",  "20",  "RFU", "RFU", "RFU", "RFU", "RFU", "RFU"};
// Clock stop indicator XI of the first TA after T=15, by bits 7-6.
constexpr std::array<const char*, 4> kClockStopTexts = {
    "CLK Stop unsupported", "CLK Stop supported (prefer L)", "CLK Stop supported (prefer H)",
    "CLK Stop supported (no preference)"};
// Class indicator UI, bits 0 to 2.
constexpr std::array<const char*, 3> kClassTexts = {"A(5V)", "B(3.3V)", "C(1.8V)"};

struct InterfaceByte {
  uint8_t bit;  // in T0 and TD: the byte is present in the next group
  const char* name;
};
constexpr uint8_t kTaPresent = 0x10;
constexpr uint8_t kTbPresent = 0x20;
constexpr uint8_t kTcPresent = 0x40;
constexpr uint8_t kTdPresent = 0x80;
// This is the order of the bytes in the data, and Announced lists them in the same order.
constexpr std::array<InterfaceByte, 4> kInterfaceBytes = {
    {{kTaPresent, "TA"}, {kTbPresent, "TB"}, {kTcPresent, "TC"}, {kTdPresent, "TD"}}};

constexpr uint8_t kInverseConvention = 0x3F;
constexpr uint8_t kDirectConvention = 0x3B;
// 960 * 372: the block waiting time unit of T=1 in clock cycles.
constexpr uint64_t kBwtUnit = 357120;
constexpr int kWaitingTimeUnit = 960;
constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kFirstNonAscii = 0x80;

constexpr const char* kNoMoreData = "ERROR (no more data available)";

// The 64 bits are needed for the block waiting time in DecodeTb. A uint8_t passed in is widened
// and so printed as a number, not as a character.
std::string Number(uint64_t value) { return std::to_string(value); }
std::string Hex(uint8_t byte) { return ByteToHex(byte) + "h"; }
int HighNibble(uint8_t byte) { return byte >> 4; }
int LowNibble(uint8_t byte) { return byte & 0x0F; }

// "TA(2)TD(2)" for the interface bytes that `indicator` announces for
// `group`, or "no interface bytes".
std::string Announced(uint8_t indicator, int group) {
  if ((indicator & 0xF0) == 0) return "no interface bytes";
  std::string text;
  for (const InterfaceByte& byte : kInterfaceBytes) {
    // An indicator of 0x90 has the bits of TA and TD set, so these two names are joined.
    if (indicator & byte.bit) text += std::string(byte.name) + "(" + Number(group) + ")";
  }
  return text;
}

std::string WithoutBlanks(std::string_view text) {
  std::string kept;
  std::remove_copy(text.begin(), text.end(), std::back_inserter(kept), ' ');
  return kept;
}

// Walks the ATR bytes once, appending the result lines. Every read checks
// the end of the data first.
class AtrDecoder {
 public:
  // Holds a view and a reference, so the bytes and the result list must both outlive the decoder.
  AtrDecoder(std::string_view bytes, Result& result) : m_bytes(bytes), m_result(result) {}

  // A step that returns false has already written its error line, so Run just stops. The closing
  // "Default" line thus appears only if no byte was missing.
  void Run() {
    if (m_bytes.empty()) return Error(kNoMoreData);
    DecodeTs();
    if (m_bytes.size() == 1) return Error(kNoMoreData);
    const uint8_t t0 = DecodeT0();
    // The high nibble of T0 announces the bytes of group 1, and the low nibble is the number of
    // historical bytes.
    if (!DecodeGroups(t0 & 0xF0)) return;
    if (!DecodeHistoricalBytes(LowNibble(t0))) return;
    if (m_tckExpected && !DecodeTck()) return;
    Line("Default\tT = " + Number(m_defaultProtocol), LineKind::kHeading);
  }

 private:
  uint8_t Current() const { return static_cast<uint8_t>(m_bytes[m_index]); }

  // Before each announced byte: false (after the error line) at the end of
  // the data.
  bool ByteAvailable() {
    if (m_index < m_bytes.size()) return true;
    Error(kNoMoreData);
    return false;
  }

  void Line(std::string text, LineKind kind = LineKind::kDecoded) { m_result.push_back({std::move(text), kind}); }
  void EmptyLine() { Line({}); }
  void Error(std::string text) { Line(std::move(text), LineKind::kError); }

  // An unknown TS gets an error line, but the walk continues with the next byte.
  void DecodeTs() {
    const uint8_t ts = Current();
    const std::string start = "TS\t" + Hex(ts) + "\t";
    if (ts == kInverseConvention) {
      Line(start + "Inverse Convention");
    } else if (ts == kDirectConvention) {
      Line(start + "Direct Convention");
    } else {
      Error(start + "ERROR (invalid TS byte)");
    }
    EmptyLine();
    ++m_index;
  }

  // Reads without an end check of its own; Run has made sure that a second byte exists.
  uint8_t DecodeT0() {
    const uint8_t t0 = Current();
    Line("T0\t" + Hex(t0) + "\tY(1) = " + Announced(t0, 1) + " present");
    Line("\t\tK = " + Number(LowNibble(t0)) + " historical characters");
    EmptyLine();
    ++m_index;
    return t0;
  }

  // Handles one group per turn, until a group has no TD or its TD announces nothing. For 3B 90 11
  // 00, T0 announces TA(1) = 11 and TD(1) = 00, and the empty high nibble of that TD ends the loop
  // after group 1.
  bool DecodeGroups(uint8_t announced) {
    using Decoder = void (AtrDecoder::*)(int);
    const std::pair<uint8_t, Decoder> decoders[] = {{kTaPresent, &AtrDecoder::DecodeTa},
                                                    {kTbPresent, &AtrDecoder::DecodeTb},
                                                    {kTcPresent, &AtrDecoder::DecodeTc},
                                                    {kTdPresent, &AtrDecoder::DecodeTd}};
    for (int group = 1; announced != 0; ++group) {
      m_nextAnnounced = 0;  // without TD no group follows
      for (const auto& [bit, decode] : decoders) {
        if (!(announced & bit)) continue;
        // The decoders read the current byte untested, so the check must come before each call.
        if (!ByteAvailable()) return false;
        (this->*decode)(group);
        ++m_index;
      }
      announced = m_nextAnnounced;
      EmptyLine();
    }
    return true;
  }

  bool IsT1Group(int group) const { return m_t1Group == group; }

  // Here m_protocol is still the T of the previous group's TD, as TA comes before TD. line holds
  // the row in progress: a branch may write it out and begin the next, and the last call writes
  // what is left.
  void DecodeTa(int group) {
    const uint8_t ta = Current();
    std::string line = "TA(" + Number(group) + ")\t" + Hex(ta);
    // After T=15 the byte applies to the card as a whole, and only the first such TA is decoded.
    // 0xC3 gives XI = 3 and UI = 3, hence the classes A and B.
    if (m_protocol == 15 && !m_globalTaSeen) {
      line += "\tXI = " + Number(ta >> 6) + " " + kClockStopTexts[ta >> 6];
      Line(std::move(line));
      line = "\t\tUI = " + Number(ta & 0x3F) + " Class ";
      for (std::size_t bit = 0; bit < kClassTexts.size(); ++bit) {
        if (ta & (1u << bit)) line += kClassTexts[bit];
      }
      m_globalTaSeen = true;
    }
    if (group == 1) {
      // For TA(1) = 0x96 the nibbles 9 and 6 select Fi = 512 and Di = 32.
      line += "\tFI = " + Number(HighNibble(ta)) + " (Fi = " + kFiTexts[HighNibble(ta)] + ")";
      Line(std::move(line));
      line = "\t\tDI = " + Number(LowNibble(ta)) + " (Di = " + kDiTexts[LowNibble(ta)] + ")";
    }
    if (m_protocol == 1 && group == 2) {
      line += "\tSpecific mode byte: ";
      line += (ta & 0x80) ? "b8=1 Unable to change" : "b8=0 Capable to change";
      line += (ta & 0x10) ? ", b5=1 implicit values should be used" : ", b5=0 Fi/Di Apply immediately";
      Line(std::move(line));
      line = "\t\tT = " + Number(LowNibble(ta));
      // The protocol named here replaces the one taken from TD(1) in the closing "Default" line.
      m_defaultProtocol = LowNibble(ta);
    }
    // Only the first TA after group 2 under T=1 gives the IFS. Its group is remembered, so that TB
    // and TC of the same group, which follow it, are read as T=1 values.
    if (m_protocol == 1 && group > 2 && m_t1Group == 0) {
      line += "\tSpecific interface T=1: IFS = " + Number(ta);
      m_t1Group = group;
    }
    Line(std::move(line));
  }

  void DecodeTb(int group) {
    const uint8_t tb = Current();
    std::string line = "TB(" + Number(group) + ")\t" + Hex(tb);
    if (group == 1 && !(tb & 0x80)) {
      line += "\tobsolete: II = " + Number((tb >> 4) & 0x07) + ", PI1 = " + Number(LowNibble(tb));
    }
    if (group == 2) line += "\tobsolete: PI2 = " + Number(tb);
    if (IsT1Group(group)) {
      line += "\tSpecific interface T=1: Waiting Times";
      Line(std::move(line));
      // For 0x45, CWI = 5 gives 2^5 + 11 = 43 etu, and BWI = 4 gives 16 * 357120 = 5713920.
      const int cwi = LowNibble(tb);
      Line("\t\tCWI = " + Number(cwi) + " (CWT = " + Number((1u << cwi) + 11) + " etu)");
      // Up to 2^15 * 357120: wider than 32 bits, printed whole.
      const int bwi = HighNibble(tb);
      line = "\t\tBWI = " + Number(bwi) + " (BWT = 11 etu + " + Number((uint64_t{1} << bwi) * kBwtUnit) + "/f s)";
    }
    // As with TA, only the first TB after T=15 is read this way.
    if (m_protocol == 15 && !m_spuSeen) {
      line += "\tSPU (C6 contact) = " + Hex(tb) +
              ((tb & 0x80) ? ": proprietary use contact" : ": standard use contact");
      m_spuSeen = true;
    }
    Line(std::move(line));
  }

  void DecodeTc(int group) {
    const uint8_t tc = Current();
    std::string line = "TC(" + Number(group) + ")\t" + Hex(tc);
    if (group == 1) line += "\tExtra Guard Time N = " + Number(tc);
    if (group == 2) {
      // A WI of 10 gives 10 * 960 = 9600.
      line += "\tT=0 Waiting Time WI = " + Number(tc) + " (WT = " + Number(tc * kWaitingTimeUnit) + "*Fi/f s)";
    }
    if (IsT1Group(group)) line += std::string("\tSpecific interface T=1: ") + ((tc & 0x01) ? "CRC is used." : "LRC is used.");
    Line(std::move(line));
  }

  // Prepares the next group: the high nibble announces its bytes, and the low nibble is the
  // protocol by which they are read. 0x81 as TD(1) announces TD(2) and selects T=1.
  void DecodeTd(int group) {
    const uint8_t td = Current();
    m_nextAnnounced = td & 0xF0;
    m_protocol = LowNibble(td);
    Line("TD(" + Number(group) + ")\t" + Hex(td) + "\tY(" + Number(group + 1) + ") = " + Announced(td, group + 1) +
         " present");
    Line("\t\tT = " + Number(m_protocol));
    // Only TD(1) can set the default to 1 here; T=1 in a later group leaves it unchanged.
    if (m_protocol == 1 && group == 1) m_defaultProtocol = 1;
    // A card that offers T=0 alone sends no check byte, so one TD with another value is enough to
    // expect it. The flag is not reset by later groups.
    if (m_protocol != 0) m_tckExpected = true;
  }

  bool DecodeHistoricalBytes(int count) {
    if (count == 0) return true;
    // Limits the count to the bytes left, so that a cut-off answer still shows what arrived, as
    // error lines, before the walk ends.
    const std::size_t available = std::min<std::size_t>(count, m_bytes.size() - m_index);
    std::string hex = "K\t";
    std::string text = "\t\"";
    for (const char c : m_bytes.substr(m_index, available)) {
      const auto byte = static_cast<uint8_t>(c);
      hex += ByteToHex(byte);
      // Control characters and bytes from 0x80 up become dots, so that they cannot disturb the
      // display.
      text += (byte < kFirstPrintable || byte >= kFirstNonAscii) ? '.' : c;
    }
    hex += "h";
    text += "\"";
    if (available < static_cast<std::size_t>(count)) {
      Error(std::move(hex));
      Error(std::move(text));
      Error(kNoMoreData);
      return false;
    }
    Line(std::move(hex));
    Line(std::move(text));
    EmptyLine();
    m_index += available;
    return true;
  }

  // The check byte makes the XOR of every byte from T0 to the end zero.
  bool DecodeTck() {
    if (!ByteAvailable()) return false;
    uint8_t check = 0;
    // Skips TS, which the check byte does not cover. For 3B 80 01 81 the sum is 80 xor 01 xor 81 =
    // 0, so TCK is valid.
    for (const char c : m_bytes.substr(1)) check ^= static_cast<uint8_t>(c);
    const std::string start = "TCK\t" + Hex(Current()) + "\t";
    if (check == 0) {
      Line(start + "TCK valid");
    } else {
      Error(start + "ERROR (TCK not correct)");
    }
    EmptyLine();
    return true;
  }

  std::string_view m_bytes;
  Result& m_result;
  std::size_t m_index = 0;
  uint8_t m_nextAnnounced = 0;  // interface bytes the group's TD announces
  int m_protocol = 0;  // T of the last TD read
  int m_defaultProtocol = 0;
  int m_t1Group = 0;   // group of the T=1 interface bytes; 0 = none found yet
  bool m_globalTaSeen = false;
  bool m_spuSeen = false;
  bool m_tckExpected = false;
};

}  // namespace

std::string AtrBytes(std::string_view fieldText) { return HexPairsToBytes(WithoutBlanks(fieldText)); }

Result ParseAtr(std::string_view fieldText) {
  Result result;
  std::string echo = WithoutBlanks(fieldText);
  // Converted before echo is moved into the result, and kept in a variable because the decoder
  // holds only a view of it.
  const std::string bytes = HexPairsToBytes(echo);
  result.push_back({"ATR", LineKind::kHeading});
  result.push_back({std::move(echo), LineKind::kEcho});
  result.push_back({});
  result.push_back({"Parsing", LineKind::kHeading});
  AtrDecoder(bytes, result).Run();
  return result;
}

// Historical bytes may spell anything, so only red lines count.
bool HasError(const Result& result) {
  return std::any_of(result.begin(), result.end(), [](const ResultLine& line) {
    // The text is tested too, because historical bytes cut short are also written with the error
    // kind.
    return line.kind == LineKind::kError && line.text.find("ERROR") != std::string::npos;
  });
}

}  // namespace atr
