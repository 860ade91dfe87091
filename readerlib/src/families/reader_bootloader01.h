// Readers running their bootloader; what the family is lives in its profile.
#pragma once

#include "reader/reader_class.h"
#include "readerlib/internal/families/bootloader.h"

namespace readerlib {

class CReaderBootloader01 final : public CReaderClass {
 public:
  explicit CReaderBootloader01(CCommSerial* channel) : CReaderClass(channel, kBootloaderProfile) {}
};

}  // namespace readerlib
