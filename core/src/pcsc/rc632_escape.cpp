/*
 * Builds requests and parses answers for RC632 register access: a fixed-size frame,
 * tag-length-value records that carry register/value pairs, and an antenna select APDU as hex
 * text.
 */
#include "core/pcsc/rc632_escape.h"

#include <algorithm>

namespace pcsc::rc632 {

std::vector<uint8_t> Request(uint8_t command, std::span<const uint8_t> payload) {
  // Excess payload is cut. The length then fills bytes 1 to 4, low byte first, so 3 bytes give 03
  // 00 00 00.
  const size_t length = std::min(payload.size(), kMaxPayload);
  std::vector<uint8_t> request(kRequestSize, 0);
  request[0] = command;
  for (int i = 0; i < 4; ++i) request[1 + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
  std::copy_n(payload.begin(), length, request.begin() + 5);
  return request;
}

RegisterValues RegistersOfTagType(std::span<const uint8_t> answer, int tagType) {
  RegisterValues values;
  size_t at = 0;
  while (at + 2 <= answer.size()) {
    const uint8_t tag = answer[at];
    // A record cut short ends with the answer; the loop below skips a lone last register byte.
    const size_t end = std::min(answer.size(), at + 2 + answer[at + 1]);
    if (tag == kTagTypeBase + tagType) {
      for (size_t i = at + 2; i + 1 < end; i += 2) values.emplace_back(answer[i], answer[i + 1]);
    }
    at = end;
  }
  return values;
}

std::vector<uint8_t> WritePayload(uint8_t antenna, int tagType, const RegisterValues& values) {
  std::vector<uint8_t> payload = {antenna, static_cast<uint8_t>(kTagTypeBase + tagType),
                                  static_cast<uint8_t>(2 * values.size())};
  for (const auto& [reg, value] : values) payload.insert(payload.end(), {reg, value});
  return payload;
}

// antenna must be 0 to 9 to yield its digit: 1 gives FF9A0481.
std::string AntennaSelectApdu(int antenna) { return std::string("FF9A048") + static_cast<char>('0' | antenna); }

}  // namespace pcsc::rc632
