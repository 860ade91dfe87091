// Readers of the Cardis 1 firmware family; what the family is lives in its profile.
#pragma once

#include "reader/reader_class.h"
#include "readerlib/internal/families/cardis.h"

namespace readerlib {

class CReaderCardis10 final : public CReaderClass {
 public:
  explicit CReaderCardis10(CCommSerial* channel) : CReaderClass(channel, kCardisProfile) {}
};

}  // namespace readerlib
