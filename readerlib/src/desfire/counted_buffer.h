// The counted buffer convention of ReaderExchange and ReaderDesfireCommand:
// in the binary protocol a length byte followed by that many bytes; in the
// ASCII protocol zero-terminated hexadecimal text, two characters per byte.
#pragma once

#include <optional>
#include <span>

#include "desfire/outcome.h"

namespace readerlib {

// The bytes of a counted buffer. Empty optional when ASCII text is not an even
// run of hexadecimal digits ended within a reply buffer's size.
std::optional<ByteString> ReadCounted(bool ascii, const uint8_t* buffer);

// Decodes hexadecimal text; empty optional for an odd length or a character
// that is not a hexadecimal digit.
std::optional<ByteString> DecodeHexText(std::span<const uint8_t> text);

// Writes an optional marker character followed by the bytes as one counted
// buffer of at most kReaderReplySize bytes. ASCII: the marker stays a
// character and the bytes follow as upper-case hexadecimal text. False
// (buffer untouched) when they do not fit.
bool WriteCounted(bool ascii, char marker, std::span<const uint8_t> bytes, uint8_t* buffer);

}  // namespace readerlib
