// A reader's answer to one command, and its form on the wire.
//
// ASCII protocol: text followed by CR LF. Binary protocol: a frame to the
// host (address 00h), with a status byte in front of the data when the
// reader's frames carry one. The status byte says how to show the data:
// bit 0 = error reply; bits 1-2 = display mode (0 hexadecimal data, 1 the
// first byte is a letter, 2 text).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct Reply {
  enum class Kind : uint8_t {
    kHexData,  // bytes; ASCII: upper-case hexadecimal
    kText,     // text; ASCII: as it is
    kLetter,   // a letter, possibly followed by bytes; ASCII: the letter, then hexadecimal
    kError,    // one error letter ("?", "N", "F", "X", "I")
  };

  Kind kind = Kind::kHexData;
  std::vector<uint8_t> bytes;

  static Reply HexData(std::vector<uint8_t> bytes) { return {Kind::kHexData, std::move(bytes)}; }
  static Reply HexByte(uint8_t byte) { return {Kind::kHexData, {byte}}; }
  static Reply Text(std::string_view text) { return {Kind::kText, {text.begin(), text.end()}}; }
  static Reply Letter(char letter, std::vector<uint8_t> data = {});
  static Reply Error(char letter) { return {Kind::kError, {static_cast<uint8_t>(letter)}}; }
  static Reply Unknown() { return Error('?'); }
  // The short answer of commands that only switch a state: the command's
  // letters in capitals ("pon" answers "PON").
  static Reply EchoOf(std::string_view commandText);

  uint8_t StatusByte() const;
  std::string AsciiText() const;
  // The bytes on the wire in either protocol.
  std::vector<uint8_t> Encode(bool binary, bool withStatusByte) const;
};

}  // namespace sim
