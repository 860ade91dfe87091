#include "desfire/reader_link.h"

#include <array>
#include <cstring>

#include "desfire/counted_buffer.h"
#include "reader/reader_class.h"
#include "readerlib/reader.h"

ReaderLink::ReaderLink(CReaderClass& reader) : reader_(reader), ascii_(reader.Ascii()) {}

std::optional<LinkReply> ReaderLink::Exchange(const char* command, std::span<const uint8_t> data) {
  std::array<uint8_t, kReaderReplySize> request{};
  if (!WriteCounted(ascii_, 0, data, request.data())) return std::nullopt;
  std::array<uint8_t, kReaderReplySize + 1> reply{};
  ReaderExchange(&reader_, command, request.data(), reply.data());
  LinkReply received;
  if (ascii_) {
    const size_t length = strnlen(reinterpret_cast<const char*>(reply.data()), kReaderReplySize);
    received.raw.assign(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(length));
    received.bytes = DecodeHexText(received.raw);
  } else {
    received.raw.assign(reply.begin() + 1, reply.begin() + 1 + reply[0]);
    received.bytes = received.raw;
  }
  if (received.raw.empty()) return std::nullopt;
  return received;
}
