// Readers of the Gemel 2 firmware family; what the family is lives in its profile.
#pragma once

#include "reader/reader_class.h"
#include "readerlib/internal/families/gemel.h"

namespace readerlib {

class CReaderGemel20 final : public CReaderClass {
 public:
  explicit CReaderGemel20(CCommSerial* channel) : CReaderClass(channel, kGemelProfile) {}
};

}  // namespace readerlib
