#include "desfire/reader_link.h"

#include <array>
#include <cstring>

#include "desfire/counted_buffer.h"
#include "reader/reader_class.h"
#include "readerlib/reader.h"

namespace readerlib {

ReaderLink::ReaderLink(CReaderClass& reader) : reader_(reader), ascii_(reader.Ascii()) {}

// ReaderExecute rather than the counted ReaderExchange, so that a reply
// of a long frame (256 to 512 bytes) arrives whole.
std::optional<LinkReply> ReaderLink::Exchange(const char* command, std::span<const uint8_t> data) {
  std::array<uint8_t, kReaderReplySize> request{};
  if (!WriteCounted(ascii_, 0, data, request.data())) return std::nullopt;
  std::array<uint8_t, kReaderReplySize + 1> reply{};
  int32_t length = 0;
  if (ascii_) {
    ReaderExecute(&reader_, command, request.data(), 0, reply.data(), &length);
  } else {
    ReaderExecute(&reader_, command, request.data() + 1, request[0], reply.data(), &length);
  }
  // An ASCII reply is text: it ends at its first zero byte.
  if (ascii_) length = static_cast<int32_t>(strnlen(reinterpret_cast<const char*>(reply.data()), length));
  LinkReply received;
  received.raw.assign(reply.begin(), reply.begin() + length);
  received.bytes = ascii_ ? DecodeHexText(received.raw) : std::optional<ByteString>(received.raw);
  if (received.raw.empty()) return std::nullopt;
  return received;
}

}  // namespace readerlib
