// Readers of a firmware the library does not know; what the family is lives in its profile.
#pragma once

#include "reader/reader_class.h"
#include "readerlib/internal/families/unknown.h"

namespace readerlib {

class CReaderUnknown final : public CReaderClass {
 public:
  explicit CReaderUnknown(CCommSerial* channel) : CReaderClass(channel, kUnknownProfile) {}
};

}  // namespace readerlib
