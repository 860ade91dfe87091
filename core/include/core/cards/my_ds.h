// my-d S cards: the data of the reader's "as" (authenticate) and "z"
// (memory command) raw commands. The reader does the card's cryptography;
// the host names the key, the block and the command.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cards::myds {

// The order of the page's command list.
enum class Command : uint8_t {
  kHalt,
  kRead,
  kRestrictedWrite,
  kRestrictedWriteAndReread,
  kWrite,
  kWriteAndReread,
  kWriteByte,
};
inline constexpr int kCommandCount = 7;

uint8_t CommandCode(Command command);

// Authentication data: key page, key index, counter page (2), diversification data (8).
inline constexpr std::string_view kDefaultAuthenticationData = "0400030000000000000000";
inline constexpr size_t kAuthenticationDataLength = 22;

// "as": option byte (40h addressed, 20h otherwise) and the authentication
// data, as text (ASCII) or bytes (binary).
std::string AuthenticationData(bool addressed, std::string_view dataText, bool ascii);

struct CommandFields {
  bool addressed = false;  // the UID goes with the command (ISO 15693)
  bool mac = false;
  std::string uid;    // hexadecimal text
  Command command = Command::kRead;
  std::string block;  // hexadecimal text, two bytes
  std::string data;   // hexadecimal text
};

// "z": count, option byte (40h addressed, 20h otherwise, plus 80h with MAC),
// UID in addressed mode, command code, block (two bytes), data. Halt sends
// the single data byte 00.
std::string CommandData(const CommandFields& fields, bool ascii);

}  // namespace cards::myds
