/*
 * Composes the data of authentication and card commands, as hex text for ASCII or as raw bytes for
 * binary. CommandData puts a byte count and an option byte in front, then the UID if addressed,
 * the command code, the block and the data.
 */
#include "core/cards/my_ds.h"

#include <array>

#include "core/hex/hex_convert.h"

namespace cards::myds {

namespace {

// Indexed by the numeric value of Command, so the order must match that enum.
constexpr std::array<uint8_t, kCommandCount> kCommandCodes = {0x50, 0x10, 0x00, 0x20, 0x30, 0xB0, 0x90};

constexpr uint8_t kOptionAddressed = 0x40;
constexpr uint8_t kOptionUnaddressed = 0x20;
constexpr uint8_t kOptionMac = 0x80;
// Command code and two block bytes follow the option byte besides UID and data.
constexpr size_t kFixedBytes = 3;
constexpr std::string_view kHaltData = "00";

uint8_t Option(bool addressed) { return addressed ? kOptionAddressed : kOptionUnaddressed; }

// A byte field as text (ASCII) or as its byte (binary).
std::string ByteOut(uint8_t byte, bool ascii) {
  if (ascii) return ByteToHex(byte);
  return std::string(1, static_cast<char>(byte));
}

std::string TextOut(std::string_view text, bool ascii) {
  if (ascii) return std::string(text);
  return HexPairsToBytes(text);
}

// The block as two bytes: its first two characters, then its last two.
std::string BlockOut(std::string_view block, bool ascii) {
  if (ascii) return std::string(block);
  const std::string_view first = block.substr(0, 2);
  // Guards against a start position below zero, which would wrap and make substr throw. A single
  // digit serves as both bytes.
  const std::string_view last = block.size() >= 2 ? block.substr(block.size() - 2) : block;
  return ByteOut(static_cast<uint8_t>(HexToNumber(first)), false) + ByteOut(static_cast<uint8_t>(HexToNumber(last)), false);
}

}  // namespace

uint8_t CommandCode(Command command) { return kCommandCodes[static_cast<size_t>(command)]; }

std::string AuthenticationData(bool addressed, std::string_view dataText, bool ascii) {
  return ByteOut(Option(addressed), ascii) + TextOut(dataText, ascii);
}

std::string CommandData(const CommandFields& fields, bool ascii) {
  // Halt sends its fixed data whatever the data field holds.
  const std::string_view data = fields.command == Command::kHalt ? kHaltData : std::string_view(fields.data);
  const std::string_view uid = fields.addressed ? std::string_view(fields.uid) : std::string_view();
  // Two hex digits make one byte, and the option byte is not counted: a 14-digit UID without data
  // gives 14 / 2 + 3 = 10.
  const auto count = static_cast<uint8_t>((data.size() + uid.size()) / 2 + kFixedBytes);
  const auto option = static_cast<uint8_t>(Option(fields.addressed) | (fields.mac ? kOptionMac : 0));
  return ByteOut(count, ascii) + ByteOut(option, ascii) + TextOut(uid, ascii) +
         ByteOut(CommandCode(fields.command), ascii) + BlockOut(fields.block, ascii) + TextOut(data, ascii);
}

}  // namespace cards::myds
