// Readers of the Kelvo 1 firmware family; what the family is lives in its profile.
#pragma once

#include "reader/reader_class.h"
#include "readerlib/internal/families/kelvo.h"

namespace readerlib {

class CReaderKelvo10 final : public CReaderClass {
 public:
  explicit CReaderKelvo10(CCommSerial* channel) : CReaderClass(channel, kKelvoProfile) {}
};

}  // namespace readerlib
