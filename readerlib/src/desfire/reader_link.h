// The engine's way to the reader: one reader command ("t" for the card, "e"
// for the SAM) with its data bytes through ReaderExecute, in whichever
// protocol the connection speaks.
#pragma once

#include <optional>
#include <span>

#include "desfire/outcome.h"

class CReaderClass;

namespace readerlib {

inline constexpr char kCardCommand[] = "t";
inline constexpr char kSamCommand[] = "e";

struct LinkReply {
  ByteString raw;                   // as received: text (ASCII protocol) or bytes (binary protocol)
  std::optional<ByteString> bytes;  // the reply as bytes; empty when ASCII text is not hexadecimal

  // A one-character reply such as the reader's "N" (no card) or "F".
  bool IsLetter(char letter) const { return raw.size() == 1 && raw[0] == static_cast<uint8_t>(letter); }
};

class ReaderLink {
 public:
  explicit ReaderLink(CReaderClass& reader);

  bool Ascii() const { return ascii_; }
  const CReaderClass& Reader() const { return reader_; }

  // Sends the command with its data and waits for the reply; empty optional
  // when the reader did not answer (or the data could not be sent).
  std::optional<LinkReply> Exchange(const char* command, std::span<const uint8_t> data);

 private:
  CReaderClass& reader_;
  bool ascii_;
};

}  // namespace readerlib
