// Readers of the Polyvant 1 firmware family; what the family is lives in its profile.
#pragma once

#include "reader/reader_class.h"
#include "readerlib/internal/families/polyvant.h"

namespace readerlib {

class CReaderPolyvant10 final : public CReaderClass {
 public:
  explicit CReaderPolyvant10(CCommSerial* channel) : CReaderClass(channel, kPolyvantProfile) {}
};

}  // namespace readerlib
